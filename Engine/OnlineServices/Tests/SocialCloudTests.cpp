/*
 * Checks the friends, invites and blocks that a signed-in account sees through the social
 * interface, both as lists and as relationship events. Tests change relationships directly on the
 * shared backend, then query or tick a process and compare what its recorder and its lists show.
 * Alice is signed in on Host for every test, while Client stays signed out until a test logs it
 * in.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

namespace
{
	struct FSocialCloudTest : ::testing::Test
	{
		FOnlineCloudFixture Fixture{GetTwoPlayerConfig()};
		FProcessContext& Host = Fixture.AddProcess("Host");
		FProcessContext& Client = Fixture.AddProcess("Client");

		void SetUp() override
		{
			Fixture->AddAccount("Epic", "carol").DisplayName("Carol");
			// Made before alice signs in, and in this order: the tests expect bob as the first
			// entry and carol as the second.
			Fixture->MakeFriends("Epic", "alice", "bob");
			Fixture->SendFriendInvite("Epic", "carol", "alice");
			ASSERT_TRUE(Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
		}

		ISocialPtr Social()
		{
			return Fixture.GetServices(Host, EOnlineServices::Epic)->GetSocialInterface();
		}
	};
}

TEST_F(FSocialCloudTest, QueryFriendsTellsTheListThroughRelationshipEvents)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	TOnlineEventRecorder<FRelationshipUpdated> Events(Social()->OnRelationshipUpdated());
	TArray<int32> EventsAtCompletion;
	// The number of events is noted inside the callback, so the check below proves that both were
	// out before the query completed and not merely by the end of the tick. Collecting into an
	// array also shows that the callback ran exactly once.
	Social()->QueryFriends({Alice}).OnComplete([&](const TOnlineResult<FQueryFriends>& Result)
	{
		EXPECT_TRUE(Result.IsOk());
		EventsAtCompletion.Add(Events.Num());
	});
	Fixture.Tick(Host);
	ASSERT_EQ(EventsAtCompletion, TArray<int32>({2}));
	EXPECT_EQ(Events[0].LocalAccountId, Alice);
	EXPECT_EQ(Events[0].RemoteAccountId, Fixture->GetAccountId("Epic", "bob"));
	EXPECT_EQ(Events[0].OldRelationship, ERelationship::NotFriend);
	EXPECT_EQ(Events[0].NewRelationship, ERelationship::Friend);
	EXPECT_EQ(Events[1].RemoteAccountId, Fixture->GetAccountId("Epic", "carol"));
	EXPECT_EQ(Events[1].NewRelationship, ERelationship::InviteReceived);

	const TOnlineResult<FGetFriends> Friends = Social()->GetFriends({Alice});
	ASSERT_TRUE(Friends.IsOk());
	// An invite that was received is an entry too: bob and carol make 2.
	ASSERT_EQ(Friends.GetOkValue().Friends.Num(), 2);
	EXPECT_EQ(Friends.GetOkValue().Friends[0]->DisplayName, FString("Bob"));

	// Asked again, the list comes again, with what the process already knew as the old value.
	Events.Reset();
	// This change comes without a query: the tick alone tells Host that bob is gone.
	Fixture->RemoveFriends("Epic", "alice", "bob");
	Fixture.Tick(Host);
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events.Last().NewRelationship, ERelationship::NotFriend);
	Events.Reset();
	Fixture.Wait(Social()->QueryFriends({Alice}));
	// Carol is the one entry left. Bob's loss was already reported, so the second query doesn't
	// repeat it.
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events.Last().OldRelationship, ERelationship::InviteReceived);
	EXPECT_EQ(Events.Last().NewRelationship, ERelationship::InviteReceived);
}

TEST_F(FSocialCloudTest, FriendLostWhileNotListeningIsReportedByTheNextQuery)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	Fixture.Wait(Social()->QueryFriends({Alice}));
	// Alice signs out; bob unfriends her meanwhile; she signs in again.
	ASSERT_TRUE(Fixture.Wait(Fixture.GetServices(Host, EOnlineServices::Epic)->GetAuthInterface()->Logout({Alice})).IsOk());
	// Nobody listens for alice at this point, so the process can learn of the loss just by
	// comparing the next list with what it knew before she signed out.
	Fixture->RemoveFriends("Epic", "alice", "bob");
	ASSERT_TRUE(Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
	TOnlineEventRecorder<FRelationshipUpdated> Events(Social()->OnRelationshipUpdated());
	Fixture.Wait(Social()->QueryFriends({Alice}));
	// One event is for carol, who is still listed, and the one after it for bob, who no longer is.
	ASSERT_EQ(Events.Num(), 2);
	EXPECT_EQ(Events[1].RemoteAccountId, Fixture->GetAccountId("Epic", "bob"));
	EXPECT_EQ(Events[1].OldRelationship, ERelationship::Friend);
	EXPECT_EQ(Events[1].NewRelationship, ERelationship::NotFriend);
}

TEST_F(FSocialCloudTest, RelationshipChangesReachOnlyProcessesOfTheChangedSide)
{
	ASSERT_TRUE(Fixture.Login(Client, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
	TOnlineEventRecorder<FRelationshipUpdated> OnHost(Social()->OnRelationshipUpdated());
	TOnlineEventRecorder<FRelationshipUpdated> OnClient(Fixture.GetServices(Client, EOnlineServices::Epic)->GetSocialInterface()->OnRelationshipUpdated());
	// The first account named is the one whose view changes: bob now has alice blocked. Alice's
	// own side stays as it was, so Host must hear nothing.
	Fixture->Block("Epic", "bob", "alice");
	Fixture.Tick();
	EXPECT_EQ(OnHost.Num(), 0);
	ASSERT_EQ(OnClient.Num(), 1);
	// Client has made no query, yet the event gives the correct old value.
	EXPECT_EQ(OnClient.Last().OldRelationship, ERelationship::Friend);
	EXPECT_EQ(OnClient.Last().NewRelationship, ERelationship::Blocked);
	FProcessScope Scope(Client);
	EXPECT_EQ(OnClient.Last().RemoteAccountId, Fixture->GetAccountId("Epic", "alice"));
}

TEST_F(FSocialCloudTest, BlockedUsersComeFromTheLastQueryAndLaterChanges)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	// Before the first query the answer is an error and not an empty list, so a caller can tell
	// "not asked yet" from "nobody blocked".
	EXPECT_EQ(Social()->GetBlockedUsers({Alice}).GetErrorValue(), Errors::InvalidState());
	Fixture->Block("Epic", "alice", "carol");
	// Attached after the block was made but still in time for its event, which goes out during the
	// wait below.
	TOnlineEventRecorder<FRelationshipUpdated> Events(Social()->OnRelationshipUpdated());
	Fixture.Wait(Social()->QueryBlockedUsers({Alice}));
	EXPECT_EQ(Events.Num(), 1) << "the block itself, not the query";
	TOnlineResult<FGetBlockedUsers> Blocked = Social()->GetBlockedUsers({Alice});
	ASSERT_TRUE(Blocked.IsOk());
	EXPECT_EQ(Blocked.GetOkValue().BlockedUsers, TArray<FAccountId>({Fixture->GetAccountId("Epic", "carol")}));

	Fixture->Block("Epic", "alice", "bob");
	Fixture.Tick(Host);
	// Carol comes from the query and bob from the change after it, which makes 2 without asking
	// again.
	EXPECT_EQ(Social()->GetBlockedUsers({Alice}).GetOkValue().BlockedUsers.Num(), 2);
	// A provider that has no blocked list can be made to say so.
	Fixture->FailCalls("Epic", "GetBlockedUsers", Errors::NotImplemented());
	EXPECT_EQ(Social()->GetBlockedUsers({Alice}).GetErrorValue().GetErrorId(), FString("Common.NotImplemented"));
}

TEST_F(FSocialCloudTest, QueriesNeedASignedInAccount)
{
	FProcessScope Scope(Host);
	const FAccountId Bob = Fixture->GetAccountId("Epic", "bob");
	// Bob's account exists, but on Host alice alone is signed in.
	EXPECT_EQ(Fixture.Wait(Social()->QueryFriends({Bob})).GetErrorValue(), Errors::NotLoggedIn());
	EXPECT_EQ(Social()->GetFriends({Bob}).GetErrorValue(), Errors::NotLoggedIn());
}

TEST_F(FSocialCloudTest, QueriesListEntriesInTheOrderTheyWereMadeThroughChanges)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	Fixture->AddAccount("Epic", "dave").DisplayName("Dave");
	Fixture->AddAccount("Epic", "erin").DisplayName("Erin");
	Fixture->MakeFriends("Epic", "alice", "dave");
	Fixture->Block("Epic", "alice", "erin");
	// A changed entry keeps its place; a removed one comes back at the end.
	Fixture->Block("Epic", "alice", "bob");
	Fixture->MakeFriends("Epic", "alice", "bob");
	Fixture->SetRelationship("Epic", "alice", "dave", ERelationship::NotFriend);
	Fixture->MakeFriends("Epic", "alice", "dave");
	Fixture->MakeFriends("Epic", "alice", "erin");
	Fixture->Block("Epic", "alice", "carol");

	// Host's first query comes after all the changes, so the order it shows is the one the backend
	// kept.
	ASSERT_TRUE(Fixture.Wait(Social()->QueryFriends({Alice})).IsOk());
	const TOnlineResult<FGetFriends> Friends = Social()->GetFriends({Alice});
	ASSERT_TRUE(Friends.IsOk());
	TArray<FString> Names;
	for (const TSharedRef<FFriend>& Friend : Friends.GetOkValue().Friends)
	{
		Names.Add(Friend->DisplayName);
	}
	// The entries start as bob, carol, dave, erin. Bob is blocked and befriended again in place;
	// dave is removed and goes to the end, giving bob, carol, erin, dave. Erin turns from blocked
	// to friend in place, and carol, now blocked, drops out of the friends list.
	EXPECT_EQ(Names, TArray<FString>({FString("Bob"), FString("Erin"), FString("Dave")}));

	ASSERT_TRUE(Fixture.Wait(Social()->QueryBlockedUsers({Alice})).IsOk());
	const TOnlineResult<FGetBlockedUsers> Blocked = Social()->GetBlockedUsers({Alice});
	ASSERT_TRUE(Blocked.IsOk());
	// Bob and erin were blocked for a while but ended as friends, so carol is the one block left.
	EXPECT_EQ(Blocked.GetOkValue().BlockedUsers, TArray<FAccountId>({Fixture->GetAccountId("Epic", "carol")}));
}
