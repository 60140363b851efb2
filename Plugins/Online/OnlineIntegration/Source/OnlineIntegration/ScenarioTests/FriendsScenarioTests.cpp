#include "CommonUserSubsystem.h"
#include "HAL/IConsoleManager.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineFriend.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/CommonUserEventRecorder.h"
#include "OnlineIntegrationTestSupport/FriendEventRecorder.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"
#include "OnlineUserPresence.h"

using namespace UE::Online;

namespace
{
	IConsoleVariable* ForceRefreshVariable()
	{
		return IConsoleManager::Get().FindConsoleVariable("online.ForceFriendSessionRefreshOnAllBackends");
	}

	// The friend whose online user holds that account; null when none does.
	UOnlineFriend* FindFriend(const ULocalUserInfo* User, const FAccountId& Account)
	{
		for (UOnlineFriend* Friend : User->GetFriends())
		{
			const UOnlineUserInfo* OnlineUser = Friend ? Friend->GetOnlineUser() : nullptr;
			if (OnlineUser && OnlineUser->GetUserBackendLinkForAccountId(Account))
			{
				return Friend;
			}
		}
		return nullptr;
	}
}

// alice plays on the host, bob on a client, both on Epic.
class FriendsScenario : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		AddAccount("Epic", "alice", 0);
		// Each plays as platform user 1 in a process of their own.
		AddAccount("Epic", "bob").PlatformUser(1, "Client1");
		AddAccount("Epic", "carol").PlatformUser(1, "Client2");
		StartHost(FBackendConfig::ForProviders({"Epic"}));
		StartClient(FBackendConfig::ForProviders({"Epic"}));
		{
			auto Scope = Client(1).Scope();
			ASSERT_TRUE(Client(1).SignIn(1, "Epic").IsValid());
		}
		Host().Enter();
		ASSERT_TRUE(Host().SignIn(0, "Epic").IsValid());
		Alice = Cast<ULocalUserInfoPrivate>(Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(0)));
		ASSERT_NE(Alice, nullptr);
		Simulation.RunFrames(3);
	}

	// bob's local user on the client, in the client's scope.
	template <typename FunctionType>
	void OnBobsClient(FunctionType&& Function)
	{
		auto Scope = Client(1).Scope();
		ULocalUserInfo* Bob = Client(1).Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(1));
		ASSERT_NE(Bob, nullptr);
		Function(Bob);
	}

	ULocalUserInfoPrivate* Alice = nullptr;
};

TEST_F(FriendsScenario, AFriendRequestAcceptedOnOneProcessShowsOnTheOther)
{
	TArray<UOnlineFriend*> Added;
	Alice->BindOnFriendAddedDelegate(FOnLocalUserFriendChanged::FDelegate::CreateLambda([&Added](UOnlineFriend* Friend) { Added.Add(Friend); }));
	UFriendEventRecorder* Recorder = Host().Keep(NewObject<UFriendEventRecorder>());
	Recorder->Listen(Alice);
	UOnlineIntegrationBackend* Epic = Backend("Epic");
	const FAccountId Bob = AccountId("Epic", "bob");

	// bob asks: alice sees the invite as a friend entry once bob's user info is in.
	Cloud.SendFriendInvite("Epic", "bob", "alice");
	Simulation.RunFrames(4);
	ASSERT_EQ(Added.Num(), 1);
	UOnlineFriend* BobAsFriend = FindFriend(Alice, Bob);
	ASSERT_EQ(BobAsFriend, Added[0]);
	EXPECT_EQ(BobAsFriend->GetRelationshipForBackend(Epic), EOnlineRelationship::InviteReceived);
	EXPECT_FALSE(BobAsFriend->GetOnlineUser()->GetUserBackend(Epic)->GetNickname().IsEmpty());
	EXPECT_EQ(Alice->NumRootedFriends(), 0) << "the friend is let go from the root set once its queries end";
	OnBobsClient([this](ULocalUserInfo* BobUser)
	{
		const UOnlineFriend* AliceAsFriend = FindFriend(BobUser, AccountId("Epic", "alice"));
		ASSERT_NE(AliceAsFriend, nullptr);
		EXPECT_EQ(AliceAsFriend->GetRelationshipForBackend(Client(1).Backend("Epic")), EOnlineRelationship::InviteSent);
	});

	// alice accepts in her game: both sides become friends, and alice's friend object stays.
	ASSERT_TRUE(Cloud.AcceptFriendInvite("Epic", "alice", "bob"));
	Simulation.RunFrames(2);
	EXPECT_EQ(Alice->GetFriends(), TArray<UOnlineFriend*>{BobAsFriend});
	EXPECT_EQ(BobAsFriend->GetRelationshipForBackend(Epic), EOnlineRelationship::Friend);
	ASSERT_EQ(Recorder->Changes.Num(), 1);
	EXPECT_EQ(Recorder->Changes[0].Friend, BobAsFriend);
	EXPECT_EQ(Recorder->Changes[0].Old, EOnlineRelationship::InviteReceived);
	EXPECT_EQ(Recorder->Changes[0].New, EOnlineRelationship::Friend);
	EXPECT_EQ(Recorder->Changes[0].Backend, Epic);
	OnBobsClient([this](ULocalUserInfo* BobUser)
	{
		const UOnlineFriend* AliceAsFriend = FindFriend(BobUser, AccountId("Epic", "alice"));
		ASSERT_NE(AliceAsFriend, nullptr);
		EXPECT_EQ(AliceAsFriend->GetRelationshipForBackend(Client(1).Backend("Epic")), EOnlineRelationship::Friend);
	});

	// bob ends it: the friend leaves both lists.
	TArray<UOnlineFriend*> Removed;
	Alice->BindOnFriendRemovedDelegate(FOnLocalUserFriendChanged::FDelegate::CreateLambda([&Removed](UOnlineFriend* Friend) { Removed.Add(Friend); }));
	Cloud.RemoveFriends("Epic", "bob", "alice");
	Simulation.RunFrames(2);
	EXPECT_TRUE(Alice->GetFriends().IsEmpty());
	EXPECT_EQ(Removed, TArray<UOnlineFriend*>{BobAsFriend});
	EXPECT_EQ(Alice->FindFriendByAccountId(Bob), nullptr);
	OnBobsClient([](ULocalUserInfo* BobUser) { EXPECT_TRUE(BobUser->GetFriends().IsEmpty()); });
}

TEST_F(FriendsScenario, RelationshipEventsOnlyForThisUserMakeFriendsAndOddValuesReadAsNotFriend)
{
	UOnlineIntegrationBackend* Epic = Backend("Epic");
	const FAccountId Bob = AccountId("Epic", "bob");
	const FAccountId Carol = AccountId("Epic", "carol");
	auto Raise = [&](const FAccountId& Local, const FAccountId& Remote, uint8 Old, uint8 New)
	{
		Cloud.RaiseEvent(Host().GetContext(), "Epic", FRelationshipUpdated{Local, Remote, static_cast<ERelationship>(Old), static_cast<ERelationship>(New)});
		Simulation.RunFrames(3);
	};

	// Another local account's event changes nobody, yet asks for the blocked users again.
	Cloud.ClearCallLog();
	Raise(Carol, Bob, 1, 0);
	EXPECT_TRUE(Alice->GetFriends().IsEmpty());
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryBlockedUsers", "Host"), 1);

	// An unknown account turning Blocked (or any value past the last) makes no friend.
	Raise(Alice->GetPlatformBackend()->GetAccountId(), Carol, 1, 4);
	Raise(Alice->GetPlatformBackend()->GetAccountId(), Carol, 1, 9);
	EXPECT_TRUE(Alice->GetFriends().IsEmpty());

	// An unknown account turning NotFriend still becomes a friend entry with that relationship.
	Raise(Alice->GetPlatformBackend()->GetAccountId(), Bob, 0, 1);
	UOnlineFriend* BobAsFriend = FindFriend(Alice, Bob);
	ASSERT_NE(BobAsFriend, nullptr);
	EXPECT_EQ(BobAsFriend->GetRelationshipForBackend(Epic), EOnlineRelationship::NotFriend);

	// A known friend's value 7 is stored as NotFriend, and the friend stays; NotFriend itself
	// removes it.
	Raise(Alice->GetPlatformBackend()->GetAccountId(), Bob, 1, 2);
	EXPECT_EQ(BobAsFriend->GetRelationshipForBackend(Epic), EOnlineRelationship::InviteSent);
	Raise(Alice->GetPlatformBackend()->GetAccountId(), Bob, 2, 7);
	EXPECT_EQ(Alice->GetFriends(), TArray<UOnlineFriend*>{BobAsFriend});
	EXPECT_EQ(BobAsFriend->GetRelationshipForBackend(Epic), EOnlineRelationship::NotFriend);
	Raise(Alice->GetPlatformBackend()->GetAccountId(), Bob, 1, 1);
	EXPECT_TRUE(Alice->GetFriends().IsEmpty());
}

TEST_F(FriendsScenario, BlockedPlayersAreRecognisedByTheirBundles)
{
	Cloud.Block("Epic", "alice", "carol");
	Simulation.RunFrames(3);

	auto Bundle = [this](const char* Name)
	{
		FLocalUserNetIdBundle Result;
		Result.AssociatedAccountIdString = FLocalUserNetIdBundle::AccountIdToHexString(AccountId("Epic", Name));
		return Result;
	};
	FLocalUserNetIdBundle Invalid;
	Invalid.AssociatedAccountIdString = "INVALID";
	FLocalUserNetIdBundle Empty;

	EXPECT_TRUE(Alice->HasUserBlocked({Bundle("bob"), Bundle("carol")}));
	EXPECT_FALSE(Alice->HasUserBlocked({Bundle("bob")}));
	EXPECT_FALSE(Alice->HasUserBlocked({}));
	EXPECT_FALSE(Alice->HasUserBlocked({Invalid, Empty}));
	EXPECT_TRUE(Alice->HasUserBlocked({Invalid, Bundle("carol")}));

	// A failing read on a signed-in link is reported, and answers false.
	Cloud.FailCalls("Epic", "GetBlockedUsers", Errors::RequestFailure(), 1);
	Log.Clear();
	EXPECT_FALSE(Alice->HasUserBlocked({Bundle("carol")}));
	EXPECT_TRUE(Log.Contains(FName("LogCommonUser"), ELogVerbosity::Warning, "Failed to retrieve list of blocked users for local user 0 for backend Epic: Common.RequestFailure"));
}

TEST_F(FriendsScenario, PresenceCarriesEveryFieldAndReachesEveryWatcher)
{
	Cloud.MakeFriends("Epic", "alice", "bob");
	Cloud.MakeFriends("Epic", "carol", "bob");
	StartClient(FBackendConfig::ForProviders({"Epic"}));
	{
		auto Scope = Client(2).Scope();
		ASSERT_TRUE(Client(2).SignIn(1, "Epic").IsValid());
		// Signed in after the friendship was made: her friends query tells her.
		Client(2).Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(1))->QueryFriends();
	}
	Simulation.RunFrames(4);
	UOnlineFriend* BobAsFriend = FindFriend(Alice, AccountId("Epic", "bob"));
	ASSERT_NE(BobAsFriend, nullptr);

	OnBobsClient([](ULocalUserInfo* Bob)
	{
		Bob->SetPresenceString("In the lobby");
		Bob->SetPresenceValues({{"Mode", "Duel"}});
	});
	Simulation.RunFrames(3);

	const UOnlineUserPresence* Presence = BobAsFriend->GetPresence(Backend("Epic"));
	ASSERT_NE(Presence, nullptr);
	EXPECT_EQ(Presence->GetRichPresenceString(), FString("In the lobby"));
	const FString* Mode = Presence->GetProperties().Find("mode");
	ASSERT_NE(Mode, nullptr);
	EXPECT_EQ(*Mode, FString("Duel"));
	EXPECT_EQ(BobAsFriend->GetPresenceStatus(Backend("Epic")), static_cast<EOnlineUserPresenceStatus>(Cloud.GetPresence("Epic", "bob")->Status));

	// carol, on another client, watches bob too and sees the same.
	auto Scope = Client(2).Scope();
	const ULocalUserInfo* CarolUser = Client(2).Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(1));
	ASSERT_NE(CarolUser, nullptr);
	const UOnlineFriend* CarolsBob = FindFriend(CarolUser, AccountId("Epic", "bob"));
	ASSERT_NE(CarolsBob, nullptr);
	ASSERT_NE(CarolsBob->GetPresence(Client(2).Backend("Epic")), nullptr);
	EXPECT_EQ(CarolsBob->GetPresence(Client(2).Backend("Epic"))->GetRichPresenceString(), FString("In the lobby"));
}

TEST_F(FriendsScenario, ForcedRefreshWithTwoLocalUsersBuildsTheListsAnew)
{
	AddAccount("Epic", "dave").PlatformUser(1, "Host");
	Cloud.MakeFriends("Epic", "alice", "bob");
	Cloud.MakeFriends("Epic", "dave", "carol");
	ASSERT_TRUE(Host().SignIn(1, "Epic").IsValid());
	Simulation.RunFrames(4);
	ULocalUserInfo* Dave = Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(1));
	ASSERT_NE(Dave, nullptr);

	// The friends come from the friends queries the refresh starts.
	IConsoleVariable* Force = ForceRefreshVariable();
	ASSERT_NE(Force, nullptr);
	Force->Set("1");
	int32 Resets = 0;
	int32 Completed = 0;
	Alice->AddOnResetFriendlistDelegate(FOnLocalUserFriendListEvent::FDelegate::CreateLambda([&Resets](ULocalUserInfo*) { ++Resets; }));
	const FDelegateHandle Handle = Alice->AddOnQueryFriendsAllCompleted(FOnLocalUserFriendListEvent::FDelegate::CreateLambda([&Completed](ULocalUserInfo*) { ++Completed; }));
	Users()->RefreshFriends();
	Simulation.RunFrames(6);
	// Kept, so that a new friend cannot take its place in memory.
	UOnlineFriend* First = Host().Keep(FindFriend(Alice, AccountId("Epic", "bob")));
	ASSERT_NE(First, nullptr);
	EXPECT_NE(FindFriend(Dave, AccountId("Epic", "carol")), nullptr);
	EXPECT_EQ(Users()->GetForcedFriendsRefreshCount(), 2);
	EXPECT_EQ(Resets, 1);
	EXPECT_EQ(Completed, 1);

	// Again: a new friend object with a fresh online user; the user's own link stays its own.
	const UOnlineUserInfo* FirstOnlineUser = First->GetOnlineUser();
	const UOnlineUserInfo* OwnUser = Alice->GetOnlineUserInfo();
	Users()->RefreshFriends();
	Simulation.RunFrames(6);
	Force->Set("0");
	UOnlineFriend* Second = FindFriend(Alice, AccountId("Epic", "bob"));
	ASSERT_NE(Second, nullptr);
	EXPECT_NE(Second, First);
	EXPECT_NE(Second->GetOnlineUser(), FirstOnlineUser);
	EXPECT_EQ(Alice->GetOnlineUserInfo(), OwnUser);
	// Neither local user's own account gets a second online user.
	EXPECT_EQ(Users()->GetOnlineUser(Alice->GetPlatformBackend()->GetAccountId()), OwnUser);
	EXPECT_EQ(Users()->GetOnlineUser(Dave->GetPlatformBackend()->GetAccountId()), Dave->GetOnlineUserInfo());
	EXPECT_EQ(Users()->GetForcedFriendsRefreshCount(), 4);
	EXPECT_EQ(Alice->GetFriends().Num(), 1);

	Alice->RemoveOnQueryFriendsAllCompleted(FDelegateHandle());
	Alice->RemoveOnQueryFriendsAllCompleted(Handle);
	Users()->RefreshFriends();
	Simulation.RunFrames(2);
	EXPECT_EQ(Completed, 2);
}

TEST_F(FriendsScenario, PresenceAnswersFromBeforeAForcedRefreshAreDropped)
{
	Cloud.MakeFriends("Epic", "alice", "bob");
	Cloud.HoldCalls("Epic", "QueryPresence", "Host");
	ForceRefreshVariable()->Set("1");
	Users()->RefreshFriends();
	Simulation.RunFrames(4);
	// Kept, to look at it after the refresh lets go of it.
	UOnlineFriend* BobAsFriend = Host().Keep(FindFriend(Alice, AccountId("Epic", "bob")));
	ASSERT_NE(BobAsFriend, nullptr);
	EXPECT_EQ(Alice->NumRootedFriends(), 1) << "held while its presence query runs";

	// A second refresh starts a new generation; the held answer of the first is ignored.
	Users()->RefreshFriends();
	ForceRefreshVariable()->Set("0");
	Simulation.RunFrames(4);
	Cloud.StopHolding();
	Cloud.ReleaseHeldCalls();
	Simulation.RunFrames(2);
	EXPECT_EQ(BobAsFriend->GetPresence(Backend("Epic")), nullptr);
	EXPECT_EQ(Alice->NumRootedFriends(), 0);
	UOnlineFriend* Current = FindFriend(Alice, AccountId("Epic", "bob"));
	ASSERT_NE(Current, nullptr);
	EXPECT_NE(Current->GetPresence(Backend("Epic")), nullptr);
}

// Backends Epic, Steam and Google, with alice signed in to all three.
class FriendsQueueScenario : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		for (const char* Provider : {"Epic", "Steam", "Google"})
		{
			AddAccount(Provider, "alice", 0);
		}
		StartHost(FBackendConfig::ForProviders({"Epic", "Steam", "Google"})).Enter();
		for (const char* Provider : {"Epic", "Steam", "Google"})
		{
			ASSERT_TRUE(Host().SignIn(0, Provider).IsValid());
		}
		Alice = Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(0));
		ASSERT_NE(Alice, nullptr);
		Simulation.RunFrames(4);
	}

	TArray<FName> ProvidersOf(FName Call) const
	{
		TArray<FName> Result;
		for (const FOnlineCallRecord& Record : Cloud.FindCalls(NAME_None, Call, "Host"))
		{
			Result.Add(Record.Provider);
		}
		return Result;
	}

	ULocalUserInfo* Alice = nullptr;
};

TEST_F(FriendsQueueScenario, FriendsTakeTheQueueFromTheBackAndBlockedFromTheFront)
{
	// Every sign-in queued its backend once, however often it signed in.
	ASSERT_EQ(Alice->GetBackendsToQueryFriendsQueue().Num(), 3);
	Host().SignOut(0, "Steam");
	Host().SignIn(0, "Steam");
	EXPECT_EQ(Alice->GetBackendsToQueryFriendsQueue().Num(), 3);

	Cloud.ClearCallLog();
	int32 Completed = 0;
	Alice->AddOnQueryFriendsAllCompleted(FOnLocalUserFriendListEvent::FDelegate::CreateLambda([&Completed](ULocalUserInfo*) { ++Completed; }));
	Alice->QueryFriends();
	Simulation.RunFrames(6);
	EXPECT_EQ(ProvidersOf("QueryFriends"), (TArray<FName>{"Google", "Steam", "Epic"}));
	EXPECT_EQ(Completed, 1);
	EXPECT_TRUE(Alice->GetBackendsToQueryFriendsQueue().IsEmpty());

	Cloud.ClearCallLog();
	int32 BlockedDone = 0;
	Alice->OnQueryBlockedAllCompleted.AddLambda([&BlockedDone] { ++BlockedDone; });
	Alice->QueryBlockedAll();
	Simulation.RunFrames(6);
	EXPECT_EQ(ProvidersOf("QueryBlockedUsers"), (TArray<FName>{"Epic", "Steam", "Google"}));
	EXPECT_EQ(BlockedDone, 1);

	// A backend whose services lack the social interface is skipped, and the chain still ends.
	Cloud.SetInterfaces("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Social);
	Cloud.ClearCallLog();
	Alice->QueryFriendsAll();
	Simulation.RunFrames(6);
	EXPECT_EQ(ProvidersOf("QueryFriends"), (TArray<FName>{"Google", "Epic"}));
	EXPECT_EQ(Completed, 2);
}

TEST_F(FriendsQueueScenario, NotFoundFromAFriendsQueryReportsAJoinFailureAndGoesOn)
{
	UCommonUserEventRecorder* Recorder = Host().Keep(NewObject<UCommonUserEventRecorder>());
	Recorder->Listen(Users());
	Cloud.FailCalls("Steam", "QueryFriends", Errors::NotFound(), 1);
	Cloud.FailCalls("Epic", "QueryFriends", Errors::RequestFailure(), 1);
	Cloud.ClearCallLog();
	Alice->QueryFriendsAll();
	Simulation.RunFrames(6);
	EXPECT_EQ(ProvidersOf("QueryFriends").Num(), 3);
	ASSERT_EQ(Recorder->JoinFailures.Num(), 1);
	EXPECT_EQ(Recorder->JoinFailures[0].Key, Alice);
	EXPECT_EQ(Recorder->JoinFailures[0].Value, EUserJoinSessionFailureReason::ErrorDuringAuthentication);
}
