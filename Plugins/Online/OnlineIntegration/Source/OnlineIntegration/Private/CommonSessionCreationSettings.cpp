/*
 * Exposes the settings for creating a session as properties and builds from them the URL to travel
 * to: the map's package name followed by options.
 */
#include "CommonSessionCreationSettings.h"

#include "CommonSessionStatics.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationTypes.h"
#include "SessionDefinition.h"

IMPLEMENT_USTRUCT(FCommonSessionCreationSettings, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("SessionDefinition", &FCommonSessionCreationSettings::SessionDefinition, CPF_BlueprintReadWrite);
	Builder.Property("SessionProfile", &FCommonSessionCreationSettings::SessionProfile, CPF_BlueprintReadWrite);
	Builder.Property("MapID", &FCommonSessionCreationSettings::MapID, CPF_BlueprintReadWrite);
	Builder.Property("ExtraArgs", &FCommonSessionCreationSettings::ExtraArgs, CPF_BlueprintReadWrite);
	Builder.Property("MaxPlayerCount", &FCommonSessionCreationSettings::MaxPlayerCount, CPF_BlueprintReadWrite);
	Builder.Property("Host", &FCommonSessionCreationSettings::Host, CPF_BlueprintReadWrite);
	Builder.Property("CustomSessionSettings", &FCommonSessionCreationSettings::CustomSessionSettings, CPF_BlueprintReadWrite);
}

FString FCommonSessionCreationSettings::GetMapName() const
{
	return MapID.GetPackageName().ToString();
}

// Options are appended in the order definition, ExtraArgs, Options, and a key given in two of them
// appears twice. With ExtraArgs {"Mode": "Duel"}, no definition and no Options, the result is the
// map name plus "?Mode=Duel".
FString FCommonSessionCreationSettings::ConstructTravelURL(TMap<FString, FString> Options) const
{
	FString OptionsText;
	if (SessionDefinition)
	{
		UCommonSessionStatics::CombineOptionsToString(OptionsText, SessionDefinition->GetTravelArguments());
	}
	UCommonSessionStatics::CombineOptionsToString(OptionsText, ExtraArgs);
	UCommonSessionStatics::CombineOptionsToString(OptionsText, Options);
	if (SessionDefinition)
	{
		// Comes last; GetSessionDefinitionForWorld reads this option back after the travel to find
		// the definition by its name.
		OptionsText += FString::Printf("?SessionDefinition=%s", *SessionDefinition->GetName());
	}
	return FString::Printf("%s%s", *GetMapName(), *OptionsText);
}
