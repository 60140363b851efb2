// A friend's presence is another player's input: the session timestamp and the session-id key
// the friend model reads from it. The input's first line is the timestamp text, the rest the
// value published under "SessionId-Epic" in a key of the input's letter case.
#include "FuzzSupport.h"

#include "CommonSessionSubsystem.h"
#include "FriendPresenceReading.h"
#include "Online/OnlineCloud.h"

namespace FriendPresence = UE::OnlineIntegration::FriendPresence;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	UE::Online::FOnlineCloud Cloud;
	Cloud.ApplyConfigText(FString("[Provider Epic]\n"));
	FFuzzProcess Process;

	const FString Text = FuzzText(Data, Size);
	FString Timestamp = Text;
	FString SessionText;
	const int32 Newline = Text.Find("\n");
	if (Newline != INDEX_NONE)
	{
		Timestamp = Text.Left(Newline);
		SessionText = Text.Mid(Newline + 1);
	}

	// Any text reads as a moment of the calendar, never past its ends.
	const FDateTime Published = FriendPresence::ParseSessionTimestamp(Timestamp);
	FUZZ_EXPECT(Published >= FDateTime::MinValue() && Published <= FDateTime::MaxValue());
	// Digits after the number do not move it backwards: more digits, later or saturated.
	const FDateTime Longer = FriendPresence::ParseSessionTimestamp(Timestamp + "9");
	FUZZ_EXPECT(Timestamp.Contains("-") || Longer >= Published);

	TMap<FString, FString> Properties;
	Properties.Add(Size % 2 ? FString("SESSIONID-EPIC") : FString("sessionid-epic"), SessionText);
	const FString* Found = FriendPresence::FindSessionIdText(Properties, FName("Epic"));
	FUZZ_EXPECT(Found && *Found == SessionText);
	FUZZ_EXPECT(!FriendPresence::FindSessionIdText(Properties, FName("Steam")));
	// Whatever the friend published, the id reads as a session or as no session.
	const UE::Online::FOnlineSessionId Id = UCommonSessionSubsystem::MakeOnlineSessionId(*Found);
	FUZZ_EXPECT(!Id.IsValid() || UCommonSessionSubsystem::MakeOnlineSessionId(UCommonSessionSubsystem::OnlineSessionIdToString(Id)) == Id);
	return 0;
}
