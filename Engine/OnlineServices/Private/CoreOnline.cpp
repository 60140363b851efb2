/*
 * Converts online services types to and from their names and turns ids into text for logs. Both
 * name conversions walk the same table, so a type written by LexToString can be read back by
 * LexFromString. The id functions hold nothing themselves and pass each id to the id registry.
 */
#include "Online/CoreOnline.h"

#include "Online/OnlineIdRegistry.h"

namespace UE::Online
{
	namespace
	{
		struct FServicesName
		{
			EOnlineServices Value;
			const TCHAR* Name;
		};

		// A type needs a row here to be known by name in either direction. Without one,
		// LexToString gives "Invalid" and LexFromString finds no match.
		constexpr FServicesName ServicesNames[] = {
			{EOnlineServices::Null, TEXT("Null")},
			{EOnlineServices::Epic, TEXT("Epic")},
			{EOnlineServices::Xbox, TEXT("Xbox")},
			{EOnlineServices::PSN, TEXT("PSN")},
			{EOnlineServices::Nintendo, TEXT("Nintendo")},
			{EOnlineServices::Reserved_5, TEXT("Reserved_5")},
			{EOnlineServices::Steam, TEXT("Steam")},
			{EOnlineServices::Google, TEXT("Google")},
			{EOnlineServices::GooglePlay, TEXT("GooglePlay")},
			{EOnlineServices::Apple, TEXT("Apple")},
			{EOnlineServices::AppleGameKit, TEXT("AppleGameKit")},
			{EOnlineServices::Samsung, TEXT("Samsung")},
			{EOnlineServices::Oculus, TEXT("Oculus")},
			{EOnlineServices::Tencent, TEXT("Tencent")},
			{EOnlineServices::Reserved_14, TEXT("Reserved_14")},
			{EOnlineServices::Reserved_15, TEXT("Reserved_15")},
			{EOnlineServices::Reserved_16, TEXT("Reserved_16")},
			{EOnlineServices::Reserved_17, TEXT("Reserved_17")},
			{EOnlineServices::Reserved_18, TEXT("Reserved_18")},
			{EOnlineServices::Reserved_19, TEXT("Reserved_19")},
			{EOnlineServices::Reserved_20, TEXT("Reserved_20")},
			{EOnlineServices::Reserved_21, TEXT("Reserved_21")},
			{EOnlineServices::Reserved_22, TEXT("Reserved_22")},
			{EOnlineServices::Reserved_23, TEXT("Reserved_23")},
			{EOnlineServices::Reserved_24, TEXT("Reserved_24")},
			{EOnlineServices::Reserved_25, TEXT("Reserved_25")},
			{EOnlineServices::Reserved_26, TEXT("Reserved_26")},
			{EOnlineServices::Reserved_27, TEXT("Reserved_27")},
			{EOnlineServices::GameDefined_0, TEXT("GameDefined_0")},
			{EOnlineServices::GameDefined_1, TEXT("GameDefined_1")},
			{EOnlineServices::GameDefined_2, TEXT("GameDefined_2")},
			{EOnlineServices::GameDefined_3, TEXT("GameDefined_3")},
			{EOnlineServices::None, TEXT("None")},
			{EOnlineServices::Platform, TEXT("Platform")},
			{EOnlineServices::Default, TEXT("Default")},
		};
	}

	const TCHAR* LexToString(EOnlineServices Value)
	{
		for (const FServicesName& Entry : ServicesNames)
		{
			if (Entry.Value == Value)
			{
				return Entry.Name;
			}
		}
		// This text has no row in the table, so parsing it back changes nothing.
		return TEXT("Invalid");
	}

	// Case does not matter: "steam" and "STEAM" both give Steam. On null or an unknown name
	// OutValue keeps its old value, and there is no other sign of failure, so callers preset it,
	// as AddProvider does with None.
	void LexFromString(EOnlineServices& OutValue, const TCHAR* InStr)
	{
		if (!InStr)
		{
			return;
		}
		for (const FServicesName& Entry : ServicesNames)
		{
			if (FCString::Stricmp(Entry.Name, InStr) == 0)
			{
				OutValue = Entry.Value;
				return;
			}
		}
	}

	FString ToLogString(const FAccountId& Id)
	{
		return FOnlineIdRegistryRegistry::Get().ToLogString(Id);
	}

	FString ToLogString(const FOnlineSessionId& Id)
	{
		return FOnlineIdRegistryRegistry::Get().ToLogString(Id);
	}

	FString ToLogString(const FOnlineLobbyId& Id)
	{
		return FOnlineIdRegistryRegistry::Get().ToLogString(Id);
	}
}
