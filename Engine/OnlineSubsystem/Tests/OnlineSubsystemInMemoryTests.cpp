/*
 * Takes one in-memory subsystem through sign-in, a recent-players report, hiding both interfaces
 * and signing out. The order matters, since each step builds on the state left by the one before.
 */
#include "OnlineSubsystemInMemory.h"

#include <gtest/gtest.h>

TEST(OnlineSubsystemInMemory, IdentityAndRecentPlayersReports)
{
	FOnlineSubsystemInMemory Subsystem(FName(TEXT("EPIC")));
	const IOnlineIdentityPtr Identity = Subsystem.GetIdentityInterface();
	ASSERT_TRUE(Identity);
	EXPECT_FALSE(Identity->GetUniquePlayerId(0));
	// Identity was fetched before this sign-in, so finding the id through it shows that the
	// interface reads live state.
	Subsystem.SetUniquePlayerId(0, std::make_shared<const FUniqueNetId>(FName(TEXT("EPIC")), FString(TEXT("player-0"))));
	ASSERT_TRUE(Identity->GetUniquePlayerId(0));
	EXPECT_EQ(Identity->GetUniquePlayerId(0)->ToString(), "player-0");
	EXPECT_FALSE(Identity->GetUniquePlayerId(1));

	const IOnlineFriendsPtr Friends = Subsystem.GetFriendsInterface();
	ASSERT_TRUE(Friends);
	TArray<FReportPlayedWithUser> Players;
	Players.Add(FReportPlayedWithUser(std::make_shared<const FUniqueNetId>(FName(TEXT("Epic")), FString(TEXT("other"))), FString()));
	bool bCompleted = false;
	// The lambda captures a local by reference and the flag is checked right after, which relies
	// on the completion running inside the call.
	Friends->AddRecentPlayers(*Identity->GetUniquePlayerId(0), Players, FString(),
		FOnAddRecentPlayersComplete::CreateLambda([&bCompleted](const FUniqueNetId&, bool bWasSuccessful, const FString&) { bCompleted = bWasSuccessful; }));
	EXPECT_TRUE(bCompleted);
	ASSERT_EQ(Subsystem.GetRecentPlayersReports().Num(), 1);
	EXPECT_EQ(Subsystem.GetRecentPlayersReports()[0].UserId->ToString(), "player-0");
	ASSERT_EQ(Subsystem.GetRecentPlayersReports()[0].Players.Num(), 1);
	EXPECT_EQ(Subsystem.GetRecentPlayersReports()[0].Players[0].UserId->ToString(), "other");

	Subsystem.SetHasIdentityInterface(false);
	Subsystem.SetHasFriendsInterface(false);
	EXPECT_FALSE(Subsystem.GetIdentityInterface());
	EXPECT_FALSE(Subsystem.GetFriendsInterface());
	// Signs out while the identity interface is hidden; once it is shown again, user 0 must be
	// gone, so hiding does not block changes.
	Subsystem.SetUniquePlayerId(0, nullptr);
	Subsystem.SetHasIdentityInterface(true);
	EXPECT_FALSE(Subsystem.GetIdentityInterface()->GetUniquePlayerId(0));
}
