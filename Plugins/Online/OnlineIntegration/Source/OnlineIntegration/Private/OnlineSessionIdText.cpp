/*
 * Converts session ids to text and back. Writing takes the replication bytes from the id registry;
 * reading checks the provider and the digits first, and MakeOnlineSessionId goes to the registry
 * only with text that passed.
 */
#include "OnlineSessionIdText.h"

#include "Containers/Set.h"
#include "Online/OnlineIdRegistry.h"

namespace UE::OnlineIntegration
{
	namespace
	{
		const FString ProviderSeparator("://");

		// Expects 0 to 15: 9 gives '9' and 15 gives 'f'.
		char LowerHexDigit(uint8 Nibble)
		{
			return static_cast<char>(Nibble < 10 ? '0' + Nibble : 'a' + (Nibble - 10));
		}
	}

	FString OnlineSessionIdToString(const UE::Online::FOnlineSessionId& SessionId)
	{
		const TArray<uint8> Bytes = UE::Online::FOnlineIdRegistryRegistry::Get().ToReplicationData(SessionId);
		FString Text(UE::Online::LexToString(SessionId.GetOnlineServicesType()));
		Text += ProviderSeparator;
		std::string& Chars = Text.GetCharArray();
		// Each byte adds two digits, high half first, so 0x4F is written as "4f".
		Chars.reserve(Chars.size() + static_cast<size_t>(Bytes.Num()) * 2);
		for (const uint8 Byte : Bytes)
		{
			Chars += LowerHexDigit(static_cast<uint8>(Byte >> 4));
			Chars += LowerHexDigit(static_cast<uint8>(Byte & 0x0F));
		}
		return Text;
	}

	bool IsSessionIdProviderNameSupported(const FString& ProviderName)
	{
		// FString hashes and compares without regard to case, so the set does too.
		static const TSet<FString> SupportedNames = {
			FString("Null"), FString("Epic"), FString("Xbox"), FString("PSN"),
			FString("Nintendo"), FString("Steam"), FString("Google"), FString("Apple"),
			FString("AppleGameKit"), FString("GameDefined_0"), FString("GameDefined_1"), FString("GameDefined_2"),
			FString("GameDefined_3"), FString("None"), FString("Platform"), FString("Default")};
		return SupportedNames.Contains(ProviderName);
	}

	bool ParseOnlineSessionIdText(const FString& Text, UE::Online::EOnlineServices& OutServices, TArray<uint8>& OutBytes)
	{
		// The first separator counts. A second one would fall among the digits and fail the
		// hexadecimal check.
		const int32 SeparatorAt = Text.Find(ProviderSeparator, ESearchCase::CaseSensitive);
		if (SeparatorAt == INDEX_NONE)
		{
			return false;
		}
		const FString Provider = Text.Left(SeparatorAt);
		if (!IsSessionIdProviderNameSupported(Provider))
		{
			return false;
		}
		const std::string_view Digits = Text.View().substr(static_cast<size_t>(SeparatorAt + ProviderSeparator.Len()));
		const int32 NumDigits = static_cast<int32>(Digits.size());
		// Two digits make one byte, so an odd count cannot be split. The length is limited before
		// the digits are walked and the array is sized.
		if (NumDigits % 2 != 0 || NumDigits > MaxSessionIdHexDigits)
		{
			return false;
		}
		for (const char Digit : Digits)
		{
			if (!CheckTCharIsHex(Digit))
			{
				return false;
			}
		}

		UE::Online::EOnlineServices Services = UE::Online::EOnlineServices::None;
		UE::Online::LexFromString(Services, *Provider);
		TArray<uint8> Bytes;
		Bytes.SetNum(NumDigits / 2);
		for (int32 Index = 0; Index < Bytes.Num(); ++Index)
		{
			const size_t At = static_cast<size_t>(Index) * 2;
			Bytes[Index] = static_cast<uint8>((TCharToNibble(Digits[At]) << 4) | TCharToNibble(Digits[At + 1]));
		}
		// Written only after every check, so a refused text leaves the caller's values alone.
		OutServices = Services;
		OutBytes = std::move(Bytes);
		return true;
	}

	UE::Online::FOnlineSessionId MakeOnlineSessionId(const FString& Text)
	{
		UE::Online::EOnlineServices Services = UE::Online::EOnlineServices::None;
		TArray<uint8> Bytes;
		if (!ParseOnlineSessionIdText(Text, Services, Bytes))
		{
			return UE::Online::FOnlineSessionId();
		}
		return UE::Online::FOnlineIdRegistryRegistry::Get().ToSessionId(Services, Bytes);
	}
}
