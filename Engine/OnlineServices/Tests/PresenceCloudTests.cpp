/*
 * Checks how a presence change made in one process reaches another. Alice is signed in on Host and
 * bob on Client; bob's updates go into the shared cloud, and Host learns of them by querying or,
 * if it asked to listen, through an event raised when it is ticked. Account ids belong to the
 * current process, so each step has to run in the scope of the process it speaks for.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

namespace
{
	struct FPresenceCloudTest : ::testing::Test
	{
		FOnlineCloudFixture Fixture{GetTwoPlayerConfig()};
		FProcessContext& Host = Fixture.AddProcess("Host");
		FProcessContext& Client = Fixture.AddProcess("Client");

		// A failed assertion here keeps the test body from running, so the tests can rely on both
		// sign-ins.
		void SetUp() override
		{
			ASSERT_TRUE(Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
			ASSERT_TRUE(Fixture.Login(Client, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
		}

		IPresencePtr Presence(FProcessContext& Process)
		{
			return Fixture.GetServices(Process, EOnlineServices::Epic)->GetPresenceInterface();
		}

		// Enters the given process before looking up the account, because the id has to be one
		// that process issued. Tests call this for Client while Host's scope is open, so the
		// scopes nest and Host is current again on return.
		TOnlineResult<FPartialUpdatePresence> Update(FProcessContext& Process, const FString& Account, FPresenceUpdate Mutations)
		{
			FProcessScope Scope(Process);
			return Fixture.Wait(Presence(Process)->PartialUpdatePresence({Fixture->GetAccountId("Epic", Account), std::move(Mutations)}));
		}
	};
}

TEST_F(FPresenceCloudTest, ListenersHearUpdatesFromOtherProcesses)
{
	FPresenceUpdate Mutations;
	Mutations.UpdatedProperties.Add("SessionId-Epic", "Epic://0100000000000000");
	Mutations.RichPresenceString = FString("In the lobby");
	ASSERT_TRUE(Update(Client, "bob", Mutations).IsOk());

	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	const FAccountId Bob = Fixture->GetAccountId("Epic", "bob");
	// The last argument asks to listen for later changes as well as to fetch the presence now.
	const TOnlineResult<FQueryPresence> Queried = Fixture.Wait(Presence(Host)->QueryPresence({Alice, Bob, true}));
	ASSERT_TRUE(Queried.IsOk());
	const FUserPresence& Seen = *Queried.GetOkValue().Presence;
	EXPECT_EQ(Seen.AccountId, Bob);
	EXPECT_EQ(Seen.Status, EUserPresenceStatus::Online);
	EXPECT_EQ(Seen.GameStatus, EUserPresenceGameStatus::PlayingThisGame);
	EXPECT_EQ(Seen.RichPresenceString, FString("In the lobby"));
	// Property keys ignore case.
	EXPECT_EQ(Seen.Properties.FindRef("sessionid-epic"), FString("Epic://0100000000000000"));

	// Created after the query, so it counts only what the next update causes.
	TOnlineEventRecorder<FPresenceUpdated> Events(Presence(Host)->OnPresenceUpdated());
	FPresenceUpdate Removal;
	Removal.RemovedProperties.Add("SessionId-Epic");
	Removal.UpdatedProperties.Add("LastGameSessionUpdateTimestampUTC", "1767225600");
	ASSERT_TRUE(Update(Client, "bob", Removal).IsOk());
	// The event is delivered when Host is ticked, not when Client writes.
	Fixture.Tick(Host);
	// One removal and one new property sent in a single update arrive as a single event.
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events.Last().LocalAccountId, Alice);
	EXPECT_EQ(Events.Last().UpdatedPresence->AccountId, Bob);
	EXPECT_FALSE(Events.Last().UpdatedPresence->Properties.Contains("SessionId-Epic"));
	EXPECT_EQ(Events.Last().UpdatedPresence->Properties.FindRef("LastGameSessionUpdateTimestampUTC"), FString("1767225600"));
	// Compares pointers, so the cache must hold the very object the event carried and not an equal
	// copy.
	EXPECT_EQ(Presence(Host)->GetCachedPresence({Alice, Bob}).GetOkValue().Presence, Events.Last().UpdatedPresence);
}

TEST_F(FPresenceCloudTest, AccountsThatSignOutEverywhereShowOffline)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	const FAccountId Bob = Fixture->GetAccountId("Epic", "bob");
	Fixture.Wait(Presence(Host)->QueryPresence({Alice, Bob, true}));
	TOnlineEventRecorder<FPresenceUpdated> Events(Presence(Host)->OnPresenceUpdated());
	// Client was the only place bob was signed in, so ending it signs him out everywhere.
	Fixture.RemoveProcess("Client");
	Fixture.Tick(Host);
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events.Last().UpdatedPresence->Status, EUserPresenceStatus::Offline);
	// Asks the cloud itself, so the change is not just something Host was told.
	EXPECT_EQ(Fixture->GetPresence("Epic", "bob")->Status, EUserPresenceStatus::Offline);
}

TEST_F(FPresenceCloudTest, NoEventsWithoutListening)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	// The same query with listening turned off, which is the one difference that should silence
	// the event.
	Fixture.Wait(Presence(Host)->QueryPresence({Alice, Fixture->GetAccountId("Epic", "bob"), false}));
	TOnlineEventRecorder<FPresenceUpdated> Events(Presence(Host)->OnPresenceUpdated());
	FPresenceUpdate Mutations;
	Mutations.Status = EUserPresenceStatus::Away;
	ASSERT_TRUE(Update(Client, "bob", Mutations).IsOk());
	Fixture.Tick();
	EXPECT_EQ(Events.Num(), 0);
	// The update did reach the cloud, so the zero above comes from not listening and not from a
	// lost write.
	EXPECT_EQ(Fixture->GetPresence("Epic", "bob")->Status, EUserPresenceStatus::Away);
}

TEST_F(FPresenceCloudTest, WritesAndQueriesAreRefusedPolitely)
{
	FProcessScope Scope(Host);
	// Bob is not signed in on Host.
	EXPECT_EQ(Update(Host, "bob", FPresenceUpdate()).GetErrorValue(), Errors::NotLoggedIn());
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	// Handle 999 belongs to no account, so the query fails instead of returning an offline
	// presence.
	EXPECT_EQ(Fixture.Wait(Presence(Host)->QueryPresence({Alice, FAccountId(EOnlineServices::Epic, 999)})).GetErrorValue(), Errors::NotFound());
	// Bob exists and is signed in, but Host has not queried him. The cached read does not fetch,
	// so it finds nothing.
	EXPECT_EQ(Presence(Host)->GetCachedPresence({Alice, Fixture->GetAccountId("Epic", "bob")}).GetErrorValue(), Errors::NotFound());
}
