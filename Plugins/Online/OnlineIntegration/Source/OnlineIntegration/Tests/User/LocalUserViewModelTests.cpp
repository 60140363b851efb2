/*
 * Follows a view model that shows the local user of one local player. Setting the player either
 * finds its user at once or starts a wait that ends when that user is created. The tests vary the
 * order of these two steps and then change, clear or invalidate the player during the wait. A
 * probe counts notifications, and the waiting flag shows whether a subscription is still held.
 */
#include "LocalUserViewModel.h"

#include "Blueprint/UserWidget.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"

class LocalUserViewModel : public FOnlineIntegrationTest
{
protected:
	void SetUp() override { StartHost(FBackendConfig::ForProviders({"Epic"})).Enter(); }

	ULocalPlayer* FirstPlayer() const { return GetGameInstance()->GetLocalPlayerByIndex(0); }

	// Creates the player without a player controller. It returns null on failure, and the error
	// text is dropped.
	ULocalPlayer* AddPlayer(int32 PlatformUser)
	{
		FString Error;
		return GetGameInstance()->CreateLocalPlayer(FPlatformUserId::CreateFromInternalId(PlatformUser), Error, false);
	}

	// Index and platform user both come from the player, so the new user belongs to exactly that
	// player.
	ULocalUserInfo* MakeUserFor(ULocalPlayer* Player)
	{
		return Host().InitializeUser(Player->GetLocalPlayerIndex(), Player->GetPlatformUserId().GetInternalId());
	}

	ULocalUserViewModel* MakeViewModel()
	{
		return Host().Keep(NewObject<ULocalUserViewModel>());
	}
};

TEST_F(LocalUserViewModel, ShowsAnExistingUserAtOnce)
{
	ULocalUserInfo* User = MakeUserFor(FirstPlayer());
	ASSERT_NE(User, nullptr);
	ULocalUserViewModel* ViewModel = MakeViewModel();
	FFieldNotificationProbe Probe(ViewModel);
	ViewModel->SetLocalPlayer(FirstPlayer());
	EXPECT_EQ(ViewModel->GetLocalUser(), User);
	EXPECT_EQ(Probe.Count("LocalUser"), 1);
	EXPECT_FALSE(ViewModel->IsWaitingForLocalUser());

	// The same player again changes nothing.
	ViewModel->SetLocalPlayer(FirstPlayer());
	// The count is still the 1 from the first call, so setting the same player again does not
	// announce its user again.
	EXPECT_EQ(Probe.Count("LocalUser"), 1);
}

TEST_F(LocalUserViewModel, WaitsForTheUserOfItsPlayerAndIgnoresOthers)
{
	ULocalPlayer* Second = AddPlayer(1);
	ASSERT_NE(Second, nullptr);
	ULocalUserViewModel* ViewModel = MakeViewModel();
	FFieldNotificationProbe Probe(ViewModel);
	ViewModel->SetLocalPlayer(Second);
	EXPECT_EQ(ViewModel->GetLocalUser(), nullptr);
	// The user was null before and still is, so starting the wait announces nothing.
	EXPECT_EQ(Probe.Total(), 0);
	EXPECT_TRUE(ViewModel->IsWaitingForLocalUser());

	// A user created for another player must neither be shown nor end the wait.
	MakeUserFor(FirstPlayer());
	EXPECT_EQ(ViewModel->GetLocalUser(), nullptr);
	EXPECT_TRUE(ViewModel->IsWaitingForLocalUser());

	ULocalUserInfo* User = MakeUserFor(Second);
	ASSERT_NE(User, nullptr);
	EXPECT_EQ(ViewModel->GetLocalUser(), User);
	EXPECT_EQ(Probe.Count("LocalUser"), 1);
	EXPECT_FALSE(ViewModel->IsWaitingForLocalUser());
}

TEST_F(LocalUserViewModel, NoPlayerStopsTheWait)
{
	ULocalUserViewModel* ViewModel = MakeViewModel();
	ViewModel->SetLocalPlayer(FirstPlayer());
	ASSERT_TRUE(ViewModel->IsWaitingForLocalUser());

	// Clearing the player has to end the wait as well, or the user created below would still reach
	// the view model.
	ViewModel->SetLocalPlayer(nullptr);
	EXPECT_FALSE(ViewModel->IsWaitingForLocalUser());
	EXPECT_EQ(ViewModel->GetLocalPlayer(), nullptr);

	// The next user created reaches no stale subscription.
	MakeUserFor(FirstPlayer());
	EXPECT_EQ(ViewModel->GetLocalUser(), nullptr);
}

TEST_F(LocalUserViewModel, SwitchingPlayersDropsTheUserAndTheOldWait)
{
	ULocalUserInfo* FirstUser = MakeUserFor(FirstPlayer());
	ULocalPlayer* Second = AddPlayer(1);
	ULocalUserViewModel* ViewModel = MakeViewModel();
	ViewModel->SetLocalPlayer(Second);
	// Replaces the wait for the second player. As the first player's user already exists, no new
	// wait begins.
	ViewModel->SetLocalPlayer(FirstPlayer());
	EXPECT_EQ(ViewModel->GetLocalUser(), FirstUser);
	EXPECT_FALSE(ViewModel->IsWaitingForLocalUser());
	// Would overwrite the shown user if the wait for the second player were still active.
	MakeUserFor(Second);
	EXPECT_EQ(ViewModel->GetLocalUser(), FirstUser);
}

TEST_F(LocalUserViewModel, PlayerRemovedWhileWaiting)
{
	ULocalPlayer* Second = AddPlayer(1);
	ULocalUserViewModel* ViewModel = MakeViewModel();
	ViewModel->SetLocalPlayer(Second);
	// The player is now invalid, though the view model has not been told.
	Second->MarkAsGarbage();
	// The indexes are given directly, so the invalid player is not asked for them. Creating this
	// user makes the view model give up its wait without showing anyone.
	Host().InitializeUser(1, 1);
	EXPECT_EQ(ViewModel->GetLocalUser(), nullptr);
	EXPECT_FALSE(ViewModel->IsWaitingForLocalUser());
}
