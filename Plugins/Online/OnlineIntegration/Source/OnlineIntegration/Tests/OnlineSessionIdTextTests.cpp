/*
 * Checks how online session ids turn into text and back, the text being a provider name, a
 * separator and hex digits. The first tests feed good and bad text to the parser, then try its
 * digit cap and the list of provider names. The last one makes a real id, writes it out and
 * resolves it again. Only that test needs a cloud with an Epic provider and a current process
 * scope, because resolving text means finding a known session.
 */
#include "OnlineSessionIdText.h"

#include "Online/OnlineCloud.h"
#include "Online/OnlineIdRegistry.h"
#include "Misc/ProcessContext.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::OnlineIntegration;

TEST(OnlineSessionIdText, ParsesOnlyWellFormedText)
{
	// Services and Bytes are compared only when bParses is true, so refused rows leave them empty.
	struct FCase
	{
		const char* Text;
		bool bParses;
		EOnlineServices Services;
		TArray<uint8> Bytes;
	};
	const FCase Cases[] = {
		{"Epic://0a0b", true, EOnlineServices::Epic, {0x0A, 0x0B}},
		// Provider names and digits in any letter case.
		{"epic://0A0b", true, EOnlineServices::Epic, {0x0A, 0x0B}},
		{"STEAM://FFee", true, EOnlineServices::Steam, {0xFF, 0xEE}},
		{"GameDefined_3://01", true, EOnlineServices::GameDefined_3, {0x01}},
		{"AppleGameKit://", true, EOnlineServices::AppleGameKit, {}},
		// A supported name with no digits still goes on, with no bytes.
		{"Default://", true, EOnlineServices::Default, {}},
		{"Epic0a0b", false, {}, {}},
		{"Epic:/0a0b", false, {}, {}},
		{"://0a0b", false, {}, {}},
		{"Samsung://0a0b", false, {}, {}},
		{"Epic ://0a", false, {}, {}},
		{"Epic://0a0", false, {}, {}},
		{"Epic://0a0g", false, {}, {}},
		{"Epic://0a 0", false, {}, {}},
		{"Epic://-0a0", false, {}, {}},
		{"Epic://0a://0b", false, {}, {}},
		{"", false, {}, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		EOnlineServices Services = EOnlineServices::Null;
		// Neither Null nor 0x42 is expected by an accepted row, so an output that was not written
		// shows up there, and one that was written shows up in a refused row.
		TArray<uint8> Bytes{0x42};
		EXPECT_EQ(ParseOnlineSessionIdText(FString(Case.Text), Services, Bytes), Case.bParses);
		if (Case.bParses)
		{
			EXPECT_EQ(Services, Case.Services);
			EXPECT_EQ(Bytes, Case.Bytes);
		}
		else
		{
			// A refused text leaves the outputs alone.
			EXPECT_EQ(Services, EOnlineServices::Null);
			EXPECT_EQ(Bytes, TArray<uint8>({0x42}));
		}
	}
}

TEST(OnlineSessionIdText, RefusesMoreDigitsThanTheCap)
{
	EOnlineServices Services = EOnlineServices::Null;
	TArray<uint8> Bytes;
	EXPECT_TRUE(ParseOnlineSessionIdText(FString("Epic://") + FString::ChrN(MaxSessionIdHexDigits, 'a'), Services, Bytes));
	EXPECT_EQ(Bytes.Num(), MaxSessionIdHexDigits / 2);
	// Two digits over the cap, not one: the count stays even, so the cap is the only reason left
	// to refuse.
	EXPECT_FALSE(ParseOnlineSessionIdText(FString("Epic://") + FString::ChrN(MaxSessionIdHexDigits + 2, 'a'), Services, Bytes));
}

TEST(OnlineSessionIdText, ProviderNamesAreTheSixteenWithoutRegardToCase)
{
	for (const char* Name : {"Null", "Epic", "Xbox", "PSN", "Nintendo", "Steam", "Google", "Apple", "AppleGameKit", "GameDefined_0", "GameDefined_1", "GameDefined_2", "GameDefined_3", "None", "Platform", "Default", "psn", "XBOX"})
	{
		EXPECT_TRUE(IsSessionIdProviderNameSupported(FString(Name))) << Name;
	}
	// The last name ends in a space, which is not trimmed away.
	for (const char* Name : {"", "GooglePlay", "Samsung", "Oculus", "Invalid", "Epic "})
	{
		EXPECT_FALSE(IsSessionIdProviderNameSupported(FString(Name))) << Name;
	}
}

TEST(OnlineSessionIdText, TextOfAnIdParsesBackToTheSameSession)
{
	FOnlineCloud Cloud;
	Cloud.ApplyConfigText(FString("[Provider Epic]\n"));
	FProcessContext Process(FString("Host"));
	FProcessScope Scope(Process);
	// The two low bytes differ, so the text reveals the byte order: 01, then 02, then six zero
	// bytes.
	const FOnlineSessionId Id = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Epic, 0x0201);

	const FString Text = OnlineSessionIdToString(Id);
	// Eight little-endian bytes of the session's number, two lowercase digits each.
	EXPECT_EQ(Text.ToStdString(), "Epic://0102000000000000");
	EXPECT_EQ(MakeOnlineSessionId(Text), Id);
	// Upper case changes only the provider name here, as these digits hold no letters.
	EXPECT_EQ(MakeOnlineSessionId(Text.ToUpper()), Id);
	// Bytes naming no session of the services give the invalid id.
	EXPECT_FALSE(MakeOnlineSessionId(FString("Epic://0103000000000000")).IsValid());
	EXPECT_FALSE(MakeOnlineSessionId(FString("Epic://")).IsValid());
	// The right bytes under another provider do not find the Epic session.
	EXPECT_FALSE(MakeOnlineSessionId(FString("Steam://0102000000000000")).IsValid());
}
