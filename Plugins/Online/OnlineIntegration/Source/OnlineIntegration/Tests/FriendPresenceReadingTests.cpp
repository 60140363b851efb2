/*
 * Checks how a friend's presence text is read: the session timestamp, and the session id stored
 * under a key that ends in the provider's name. Both tests call free functions on literal input,
 * so they need no running process or backend.
 */
#include "FriendPresenceReading.h"

#include <gtest/gtest.h>

namespace FriendPresence = UE::OnlineIntegration::FriendPresence;

TEST(FriendPresenceReading, TimestampsReadAsTheEngineReadsIntegersButSaturate)
{
	struct FCase
	{
		const char* Text;
		FDateTime Expected;
	};
	// Leading blanks and a plus sign are accepted and reading stops at the first other character,
	// so "  42 seconds" gives 42 and "soon" gives 0. 9223372036854775808 is one more than an int64
	// holds, while 400000000000 seconds fits but lies beyond the year 9999.
	const FCase Cases[] = {
		{"1766130000", FDateTime::FromUnixTimestamp(1766130000)},
		{"  42 seconds", FDateTime::FromUnixTimestamp(42)},
		{"+7", FDateTime::FromUnixTimestamp(7)},
		{"soon", FDateTime::FromUnixTimestamp(0)},
		{"", FDateTime::FromUnixTimestamp(0)},
		// Past what an int64 holds: the calendar's ends, not 0 and not a wrapped value.
		{"99999999999999999999999", FDateTime::MaxValue()},
		{"9223372036854775808", FDateTime::MaxValue()},
		{"-99999999999999999999999", FDateTime::MinValue()},
		// Within int64, past the calendar.
		{"400000000000", FDateTime::MaxValue()},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FriendPresence::ParseSessionTimestamp(Case.Text).GetTicks(), Case.Expected.GetTicks()) << Case.Text;
	}
}

TEST(FriendPresenceReading, TheSessionIdKeyNamesTheBackendsProviderInAnyCase)
{
	// The second key has no provider name after the dash, so it must not be taken for Steam's
	// entry below.
	const TMap<FString, FString> Properties{{"sessionid-EPIC", "Epic:1"}, {"SessionId-", "none"}};
	const FString* Found = FriendPresence::FindSessionIdText(Properties, FName("Epic"));
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(*Found, FString("Epic:1"));
	EXPECT_EQ(FriendPresence::FindSessionIdText(Properties, FName("Steam")), nullptr);
	EXPECT_EQ(FriendPresence::FindSessionIdText(TMap<FString, FString>(), FName("Epic")), nullptr);
}
