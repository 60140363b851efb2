/*
 * Runs the sessions interfaces of three simulated processes, each with one signed-in account,
 * against one shared backend, and checks that what one process does shows up, or is refused, in
 * the others. A call is made inside an FProcessScope of the acting process and waited on through
 * the fixture; a tick then comes before events are counted. Sessions pass between processes as the
 * backend's numeric key, which is turned into a session id again in the scope of the process that
 * uses it. Calls through Fixture-> act on the backend itself, past any process, to arrange a case
 * or to check the outcome.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

namespace
{
	// GoogleTest builds a new instance for each test, so accounts and sessions don't carry over.
	// Members are initialized in the order they are declared, so Fixture has to stay above the
	// references taken from it. Those references are held while more processes are added, so the
	// fixture must keep each context at a fixed address.
	struct FSessionsCloudTest : ::testing::Test
	{
		FOnlineCloudFixture Fixture{GetTwoPlayerConfig()};
		FProcessContext& Host = Fixture.AddProcess("Host");
		FProcessContext& Client = Fixture.AddProcess("Client");
		FProcessContext& Third = Fixture.AddProcess("Third");

		void SetUp() override
		{
			// Carol's account has to exist before the third login, and its platform user is tied
			// to the same 0 and process name that the login uses. Alice and bob need no such line,
			// as they come with the two-player config.
			Fixture->AddAccount("Epic", "carol").Credential(LoginCredentialsType::AccountPortal).PlatformUser(0, "Third");
			// A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests
			// can rely on all three logins.
			ASSERT_TRUE(Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
			ASSERT_TRUE(Fixture.Login(Client, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
			ASSERT_TRUE(Fixture.Login(Third, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
		}

		// Opens no scope itself. Callers that make calls or handle ids enter the process's scope
		// first; the tests take the event objects without one.
		ISessionsPtr Sessions(FProcessContext& Process)
		{
			return Fixture.GetServices(Process, EOnlineServices::Epic)->GetSessionsInterface();
		}

		// Signed in on each process: alice on Host, bob on Client, carol on Third.
		FAccountId Local(FProcessContext& Process)
		{
			// Callers often hold a scope on the same process already, so scopes must nest and give
			// the outer one back when they end. Element 0 is read unchecked: the process must have
			// an account signed in, which SetUp ensures and no test here undoes.
			FProcessScope Scope(Process);
			return Fixture.GetServices(Process, EOnlineServices::Epic)->GetAuthInterface()->GetAllLocalOnlineUsers({}).GetOkValue().AccountInfo[0]->AccountId;
		}

		// Creates the session as alice on Host. The result is returned, not asserted, so that a
		// test can also check for a refusal, as with a second create under the same name.
		TOnlineResult<FCreateSession> Create(ESessionJoinPolicy Policy = ESessionJoinPolicy::Public, uint32 MaxConnections = 4)
		{
			FProcessScope Scope(Host);
			FCreateSession::Params Params;
			Params.LocalAccountId = Local(Host);
			Params.SessionName = NAME_GameSession;
			Params.SchemaName = FName("GameSession");
			Params.bPresenceEnabled = true;
			Params.NumMaxConnections = MaxConnections;
			Params.JoinPolicy = Policy;
			// Later tests depend on these two values: the search filter looks for SessionBackend,
			// and the settings tests expect CrossplayGroup to start at 1 as an Int64.
			Params.CustomSettings.Add(FName("SessionBackend"), FCustomSessionSetting{FSchemaVariant("Epic")});
			Params.CustomSettings.Add(FName("CrossplayGroup"), FCustomSessionSetting{FSchemaVariant(int64(1))});
			return Fixture.Wait(Sessions(Host)->CreateSession(std::move(Params)));
		}

		// Goes from the session name to the host's id and from there to the key, the form that
		// other processes can be given. The lookup result is used unchecked, so Host must hold the
		// session at that moment: a test that needs the key after the host has left must fetch it
		// before.
		uint64 GetHostSessionKey()
		{
			FProcessScope Scope(Host);
			return Fixture->GetSessionKey(Sessions(Host)->GetSessionByName({NAME_GameSession}).GetOkValue().Session->GetSessionId());
		}

		// The key becomes an id inside the joining process's scope, so the id belongs to the
		// process that passes it on. Refusals come back as errors for the caller to compare.
		TOnlineResult<FJoinSession> Join(FProcessContext& Process, uint64 SessionKey)
		{
			FProcessScope Scope(Process);
			return Fixture.Wait(Sessions(Process)->JoinSession({Local(Process), NAME_GameSession, Fixture->GetSessionId("Epic", SessionKey), true}));
		}

		// Takes the mutations by value and moves its own copy into the call, so a test can send
		// the same set twice, even from different processes.
		TOnlineResult<FUpdateSessionSettings> UpdateSettings(FProcessContext& Process, FSessionSettingsUpdate Mutations)
		{
			FProcessScope Scope(Process);
			return Fixture.Wait(Sessions(Process)->UpdateSessionSettings({Local(Process), NAME_GameSession, std::move(Mutations)}));
		}

		// Gives null when the process holds no session by that name, so absence can be tested
		// directly. What it returns is a snapshot: after a change, call it again rather than
		// reading the old pointer.
		TSharedPtr<const ISession> Named(FProcessContext& Process)
		{
			FProcessScope Scope(Process);
			const TOnlineResult<FGetSessionByName> Result = Sessions(Process)->GetSessionByName({NAME_GameSession});
			return Result.IsOk() ? TSharedPtr<const ISession>(Result.GetOkValue().Session) : TSharedPtr<const ISession>();
		}
	};
}

TEST_F(FSessionsCloudTest, WhatOneProcessCreatesAnotherFindsAndJoins)
{
	ASSERT_TRUE(Create().IsOk());
	TSharedPtr<const ISession> OnHost = Named(Host);
	ASSERT_TRUE(OnHost);
	EXPECT_EQ(OnHost->GetOwnerAccountId(), Local(Host));
	EXPECT_EQ(OnHost->GetSessionMembers(), TArray<FAccountId>({Local(Host)}));
	EXPECT_EQ(OnHost->GetSessionSettings().SchemaName, FName("GameSession"));
	// The creator takes one of the 4 connections, which leaves 3.
	EXPECT_EQ(OnHost->GetNumOpenConnections(), 3u);
	EXPECT_TRUE(OnHost->IsJoinable());
	// Another process knows nothing by that name yet.
	EXPECT_FALSE(Named(Client));

	// Attached after the create, so that just the events that follow it are counted.
	TOnlineEventRecorder<FSessionUpdated> HostEvents(Sessions(Host)->OnSessionUpdated());
	FOnlineSessionId Found;
	{
		FProcessScope Scope(Client);
		FFindSessions::Params Params;
		Params.LocalAccountId = Local(Client);
		// Matches the setting that Create stored. The search runs in Client's scope, so the id it
		// finds can go straight into the join below.
		Params.Filters.Add(FFindSessionsSearchFilter{FName("SessionBackend"), EOnlineComparisonOp::Equals, FSchemaVariant("Epic")});
		const TOnlineResult<FFindSessions> Result = Fixture.Wait(Sessions(Client)->FindSessions(std::move(Params)));
		ASSERT_TRUE(Result.IsOk());
		ASSERT_EQ(Result.GetOkValue().FoundSessionIds.Num(), 1);
		Found = Result.GetOkValue().FoundSessionIds[0];
		ASSERT_TRUE(Fixture.Wait(Sessions(Client)->JoinSession({Local(Client), NAME_GameSession, Found, true})).IsOk());
	}
	Fixture.Tick();
	ASSERT_EQ(HostEvents.Num(), 1);
	EXPECT_EQ(HostEvents.Last().SessionName, NAME_GameSession);
	// The event on Host carries ids as Host knows them, so bob's id has to be fetched in Host's
	// scope. The lambda is called on the spot and closes that scope again when it returns.
	EXPECT_EQ(HostEvents.Last().SessionUpdate.AddedSessionMembers, TArray<FAccountId>({[&] { FProcessScope Scope(Host); return Fixture->GetAccountId("Epic", "bob"); }()}));
	// Parts of an update that didn't change stay unset: a join adds a member and leaves the owner
	// alone.
	EXPECT_FALSE(HostEvents.Last().SessionUpdate.OwnerAccountId.IsSet());

	TSharedPtr<const ISession> OnClient = Named(Client);
	ASSERT_TRUE(OnClient);
	EXPECT_EQ(OnClient->GetSessionId(), Found);
	EXPECT_EQ(OnClient->GetSessionMembers().Num(), 2);
	EXPECT_EQ(Named(Host)->GetSessionMembers().Num(), 2);
	// The backend's own list is by account name and in the order of joining, so it can be compared
	// without entering any process's scope.
	EXPECT_EQ(Fixture->GetSessionMembers("Epic", GetHostSessionKey()), TArray<FString>({"alice", "bob"}));
}

TEST_F(FSessionsCloudTest, SessionIdsTravelBetweenProcessesAsBytes)
{
	ASSERT_TRUE(Create().IsOk());
	TArray<uint8> Bytes;
	{
		FProcessScope Scope(Host);
		// Writing happens in Host's scope and reading in Client's, so each side works with its own
		// process's ids and the bytes are all that crosses over.
		Bytes = FOnlineIdRegistryRegistry::Get().ToReplicationData(Named(Host)->GetSessionId());
	}
	FProcessScope Scope(Client);
	const FOnlineSessionId OnClient = FOnlineIdRegistryRegistry::Get().ToSessionId(EOnlineServices::Epic, Bytes);
	ASSERT_TRUE(OnClient.IsValid());
	FFindSessions::Params Params;
	Params.LocalAccountId = Local(Client);
	// With SessionId set the search is for that one session, and no filter is needed.
	Params.SessionId = OnClient;
	const TOnlineResult<FFindSessions> Result = Fixture.Wait(Sessions(Client)->FindSessions(std::move(Params)));
	EXPECT_EQ(Result.GetOkValue().FoundSessionIds, TArray<FOnlineSessionId>({OnClient}));
	// Client hasn't joined, yet it can read the session's custom settings through the id it
	// rebuilt from the bytes.
	const TOnlineResult<FGetSessionById> ById = Sessions(Client)->GetSessionById({OnClient});
	ASSERT_TRUE(ById.IsOk());
	EXPECT_EQ(ById.GetOkValue().Session->GetSessionSettings().CustomSettings.FindChecked(FName("SessionBackend")).Data.GetString(), FString("Epic"));
}

TEST_F(FSessionsCloudTest, SettingsChangesReachEveryMembersProcess)
{
	ASSERT_TRUE(Create().IsOk());
	const uint64 Key = GetHostSessionKey();
	ASSERT_TRUE(Join(Client, Key).IsOk());
	// Lets the events of the join go out before the recorders are attached. Otherwise they could
	// be counted along with the settings change.
	Fixture.Tick();
	TOnlineEventRecorder<FSessionUpdated> HostEvents(Sessions(Host)->OnSessionUpdated());
	TOnlineEventRecorder<FSessionUpdated> ClientEvents(Sessions(Client)->OnSessionUpdated());

	// Each entry has a different outcome: SessionId-Steam is new, CrossplayGroup goes from 1 to 2,
	// SessionBackend is set to the value it already has, and Nothing isn't there to remove. That
	// makes an addition, one change and no removal.
	FSessionSettingsUpdate Mutations;
	Mutations.NumMaxConnections = 8u;
	Mutations.UpdatedCustomSettings.Add(FName("SessionId-Steam"), FCustomSessionSetting{FSchemaVariant("Steam://0200000000000000")});
	Mutations.UpdatedCustomSettings.Add(FName("CrossplayGroup"), FCustomSessionSetting{FSchemaVariant(int64(2))});
	Mutations.UpdatedCustomSettings.Add(FName("SessionBackend"), FCustomSessionSetting{FSchemaVariant("Epic")});
	Mutations.RemovedCustomSettings.Add(FName("Nothing"));
	ASSERT_TRUE(UpdateSettings(Host, Mutations).IsOk());
	Fixture.Tick();
	// The owner who made the update and the member who didn't must get the same report, one event
	// each.
	for (const TOnlineEventRecorder<FSessionUpdated>* Events : {&HostEvents, &ClientEvents})
	{
		ASSERT_EQ(Events->Num(), 1);
		const TOptional<FSessionSettingsChanges>& Changes = Events->Last().SessionUpdate.SessionSettingsChanges;
		ASSERT_TRUE(Changes.IsSet());
		EXPECT_EQ(*Changes->NumMaxConnections, 8u);
		EXPECT_TRUE(Changes->AddedCustomSettings.Contains(FName("SessionId-Steam")));
		// Only what really changed is reported.
		EXPECT_EQ(Changes->ChangedCustomSettings.Num(), 1);
		EXPECT_EQ(Changes->ChangedCustomSettings.FindChecked(FName("CrossplayGroup")).Data.GetInt64(), 2);
		EXPECT_TRUE(Changes->RemovedCustomSettings.IsEmpty());
		EXPECT_FALSE(Changes->JoinPolicy.IsSet());
	}

	FSessionSettingsUpdate Removal;
	Removal.RemovedCustomSettings.Add(FName("CrossplayGroup"));
	ASSERT_TRUE(UpdateSettings(Host, Removal).IsOk());
	// An update that changes nothing tells no one.
	ASSERT_TRUE(UpdateSettings(Host, FSessionSettingsUpdate()).IsOk());
	Fixture.Tick();
	// The first update gave one event and the removal gives the second. The empty update was sent
	// before the same tick and adds none, or this would be 3.
	ASSERT_EQ(ClientEvents.Num(), 2);
	EXPECT_EQ(ClientEvents.Last().SessionUpdate.SessionSettingsChanges->RemovedCustomSettings, TArray<FSchemaAttributeId>({FName("CrossplayGroup")}));
	EXPECT_FALSE(Named(Client)->GetSessionSettings().CustomSettings.Contains(FName("CrossplayGroup")));
}

TEST_F(FSessionsCloudTest, OnlyTheOwnerChangesSettings)
{
	ASSERT_TRUE(Create().IsOk());
	ASSERT_TRUE(Join(Client, GetHostSessionKey()).IsOk());
	FSessionSettingsUpdate Mutations;
	Mutations.bAllowNewMembers = false;
	// Client holds the session but doesn't own it, so it is denied. Third holds no session by that
	// name, so the same update fails earlier, with NotFound: names are looked up in the calling
	// process.
	EXPECT_EQ(UpdateSettings(Client, Mutations).GetErrorValue(), Errors::AccessDenied());
	// The flag is true unless a test changes it, so this shows that the refused update left no
	// trace.
	EXPECT_TRUE(Named(Host)->GetSessionSettings().bAllowNewMembers);
	EXPECT_EQ(UpdateSettings(Third, Mutations).GetErrorValue(), Errors::NotFound());
}

TEST_F(FSessionsCloudTest, HostRegistersAndRemovesRemoteMembers)
{
	ASSERT_TRUE(Create().IsOk());
	TOnlineEventRecorder<FSessionUpdated> HostEvents(Sessions(Host)->OnSessionUpdated());
	// Held to the end of the test, since carol's id is obtained here and then passed to Host's
	// calls and compared with Host's events. Third makes no call, although carol is signed in
	// there.
	FProcessScope Scope(Host);
	const FAccountId Carol = Fixture->GetAccountId("Epic", "carol");
	ASSERT_TRUE(Fixture.Wait(Sessions(Host)->AddSessionMember({Carol, NAME_GameSession})).IsOk());
	// Adding a member twice changes nothing.
	ASSERT_TRUE(Fixture.Wait(Sessions(Host)->AddSessionMember({Carol, NAME_GameSession})).IsOk());
	Fixture.Tick(Host);
	// Both adds report success, but just the first one made a difference, hence one event for two
	// calls.
	ASSERT_EQ(HostEvents.Num(), 1);
	EXPECT_EQ(HostEvents.Last().SessionUpdate.AddedSessionMembers, TArray<FAccountId>({Carol}));
	EXPECT_TRUE(Named(Host)->GetSessionMembers().Contains(Carol));

	ASSERT_TRUE(Fixture.Wait(Sessions(Host)->RemoveSessionMember({Carol, NAME_GameSession})).IsOk());
	Fixture.Tick(Host);
	EXPECT_EQ(HostEvents.Last().SessionUpdate.RemovedSessionMembers, TArray<FAccountId>({Carol}));
	// Removing, unlike adding, can't be repeated: with carol gone the second call is NotFound. A
	// session name that the process doesn't hold gives the same error, so the error alone doesn't
	// tell which of the two was missing.
	EXPECT_EQ(Fixture.Wait(Sessions(Host)->RemoveSessionMember({Carol, NAME_GameSession})).GetErrorValue(), Errors::NotFound());
	EXPECT_EQ(Fixture.Wait(Sessions(Host)->AddSessionMember({Carol, FName("Other")})).GetErrorValue(), Errors::NotFound());
}

TEST_F(FSessionsCloudTest, LeavingOwnerHandsTheSessionOnUnlessItDestroysIt)
{
	ASSERT_TRUE(Create().IsOk());
	const uint64 Key = GetHostSessionKey();
	ASSERT_TRUE(Join(Client, Key).IsOk());
	ASSERT_TRUE(Join(Third, Key).IsOk());
	Fixture.Tick();
	// Watches from Client, as Host no longer holds the session once it has left and the new owner
	// is expected there.
	TOnlineEventRecorder<FSessionUpdated> ClientEvents(Sessions(Client)->OnSessionUpdated());
	{
		FProcessScope Scope(Host);
		// The last value chooses between the two ways out: false passes the session on to those
		// who remain, true ends it for everyone.
		ASSERT_TRUE(Fixture.Wait(Sessions(Host)->LeaveSession({Local(Host), NAME_GameSession, false})).IsOk());
	}
	Fixture.Tick();
	EXPECT_FALSE(Named(Host));
	// The change of owner arrives in a single event. Client joined before Third, and it is bob who
	// takes over from alice.
	ASSERT_EQ(ClientEvents.Num(), 1);
	ASSERT_TRUE(ClientEvents.Last().SessionUpdate.OwnerAccountId.IsSet());
	EXPECT_EQ(*ClientEvents.Last().SessionUpdate.OwnerAccountId, Local(Client));
	EXPECT_EQ(Named(Client)->GetOwnerAccountId(), Local(Client));

	// The new owner ends it for everyone.
	{
		FProcessScope Scope(Client);
		ASSERT_TRUE(Fixture.Wait(Sessions(Client)->LeaveSession({Local(Client), NAME_GameSession, true})).IsOk());
	}
	// No tick of the test's own comes between the destroying leave and this check: Third must have
	// lost the session by the time Client's call has completed.
	EXPECT_FALSE(Named(Third));
	EXPECT_TRUE(Fixture->GetSessions("Epic").IsEmpty());
	FProcessScope Scope(Third);
	// The key can still be turned into an id after the session has ended; it is the lookup of that
	// id which fails.
	EXPECT_EQ(Sessions(Third)->GetSessionById({Fixture->GetSessionId("Epic", Key)}).GetErrorValue(), Errors::NotFound());
	EXPECT_EQ(Fixture.Wait(Sessions(Third)->LeaveSession({Local(Third), NAME_GameSession})).GetErrorValue(), Errors::NotFound());
}

TEST_F(FSessionsCloudTest, RemoveThenLeaveDestroysTheOwnersSession)
{
	// What leaving a game session does on every backend: remove yourself, then leave destroying it.
	ASSERT_TRUE(Create().IsOk());
	ASSERT_TRUE(Join(Client, GetHostSessionKey()).IsOk());
	FProcessScope Scope(Host);
	ASSERT_TRUE(Fixture.Wait(Sessions(Host)->RemoveSessionMember({Local(Host), NAME_GameSession})).IsOk());
	// Removing yourself from the member list doesn't give up ownership or the name, even with bob
	// there to take over. That is why the leave after it still finds the session and may destroy
	// it.
	EXPECT_EQ(Named(Host)->GetOwnerAccountId(), Local(Host));
	ASSERT_TRUE(Fixture.Wait(Sessions(Host)->LeaveSession({Local(Host), NAME_GameSession, true})).IsOk());
	EXPECT_TRUE(Fixture->GetSessions("Epic").IsEmpty());
}

TEST_F(FSessionsCloudTest, JoinPoliciesDecideWhoGetsIn)
{
	// One row of the table: the policy, how carol stands to alice, whether the backend enforces
	// policies, and whether carol's join should succeed. Name goes into the failure trace to tell
	// the rows apart.
	struct FCase
	{
		const char* Name;
		ESessionJoinPolicy Policy;
		bool bFriends;
		bool bInvited;
		bool bEnforce;
		bool bJoins;
	};
	const FCase Cases[] = {
		{"public", ESessionJoinPolicy::Public, false, false, true, true},
		{"friends only, stranger", ESessionJoinPolicy::FriendsOnly, false, false, true, false},
		{"friends only, friend", ESessionJoinPolicy::FriendsOnly, true, false, true, true},
		{"invite only, friend", ESessionJoinPolicy::InviteOnly, true, false, true, false},
		{"invite only, invited", ESessionJoinPolicy::InviteOnly, false, true, true, true},
		{"invite only, not enforced", ESessionJoinPolicy::InviteOnly, false, false, false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The rows share one backend, so enforcement and friendship are set anew on each pass, in
		// both directions. A friendship made for one row would otherwise last into the next ones.
		Fixture->SetEnforceJoinPolicy("Epic", Case.bEnforce);
		Case.bFriends ? Fixture->MakeFriends("Epic", "alice", "carol") : Fixture->RemoveFriends("Epic", "alice", "carol");
		ASSERT_TRUE(Create(Case.Policy).IsOk());
		const uint64 Key = GetHostSessionKey();
		if (Case.bInvited)
		{
			// Names the session by its key, so it can't be done before Create.
			Fixture->InviteToSession("Epic", Key, "carol");
		}
		const TOnlineResult<FJoinSession> Result = Join(Third, Key);
		// The error text is read just when there is an error; an unexpected success prints
		// "joined" instead.
		EXPECT_EQ(Result.IsOk(), Case.bJoins) << (Result.IsError() ? *Result.GetErrorValue().GetLogString() : "joined");
		if (Result.IsError())
		{
			EXPECT_EQ(Result.GetErrorValue(), Errors::AccessDenied());
		}
		// Destroys the session where a plain leave would pass it on to carol in the rows where she
		// got in. Third would then still hold the name, and its next join would fail for that
		// reason and not for the policy under test.
		FProcessScope Scope(Host);
		ASSERT_TRUE(Fixture.Wait(Sessions(Host)->LeaveSession({Local(Host), NAME_GameSession, true})).IsOk());
		Fixture.Tick();
	}
}

TEST_F(FSessionsCloudTest, FullOrClosedSessionsRefuseNewMembers)
{
	// With 2 connections alice and bob fill the session, so carol is refused although it is public
	// and still takes members.
	ASSERT_TRUE(Create(ESessionJoinPolicy::Public, 2).IsOk());
	const uint64 Key = GetHostSessionKey();
	ASSERT_TRUE(Join(Client, Key).IsOk());
	EXPECT_FALSE(Named(Host)->IsJoinable());
	EXPECT_EQ(Join(Third, Key).GetErrorValue(), Errors::AccessDenied());

	FSessionSettingsUpdate Mutations;
	// A limit below the current number of members is accepted: two are in when it drops to 0, and
	// bob can still join again below.
	Mutations.NumMaxConnections = 0u;
	Mutations.bAllowNewMembers = false;
	ASSERT_TRUE(UpdateSettings(Host, Mutations).IsOk());
	EXPECT_EQ(Join(Third, Key).GetErrorValue(), Errors::AccessDenied());
	// A member joining again is no new member.
	EXPECT_TRUE(Join(Client, Key).IsOk());
}

TEST_F(FSessionsCloudTest, PlatformJoinRequestsInviteAndReachTheInvitedPlayer)
{
	ASSERT_TRUE(Create(ESessionJoinPolicy::InviteOnly).IsOk());
	const uint64 Key = GetHostSessionKey();
	TOnlineEventRecorder<FUISessionJoinRequested> Requests(Sessions(Third)->OnUISessionJoinRequested());
	// Bob isn't the player asked, so his process must hear nothing. Both recorders are attached
	// before the request is raised.
	TOnlineEventRecorder<FUISessionJoinRequested> Elsewhere(Sessions(Client)->OnUISessionJoinRequested());
	// No InviteToSession call comes first, yet the request is reported as coming from an
	// invitation and carol's join to the invite-only session succeeds.
	Fixture->RaiseUISessionJoinRequested("Epic", "carol", Key);
	Fixture.Tick();
	ASSERT_EQ(Requests.Num(), 1);
	EXPECT_EQ(Elsewhere.Num(), 0);
	const FUISessionJoinRequested& Request = Requests.Last();
	EXPECT_EQ(Request.LocalAccountId, Local(Third));
	ASSERT_TRUE(Request.Result.IsOk());
	EXPECT_EQ(Request.JoinRequestedSource, EUISessionJoinRequestedSource::FromInvitation);
	FProcessScope Scope(Third);
	EXPECT_EQ(Request.Result.GetOkValue(), Fixture->GetSessionId("Epic", Key));
	EXPECT_TRUE(Fixture.Wait(Sessions(Third)->JoinSession({Local(Third), NAME_GameSession, Request.Result.GetOkValue(), true})).IsOk());

	// A request can also carry an error in place of a session. The event is still raised, so a
	// listener must check Result before taking an id from it.
	Fixture->RaiseUISessionJoinRequested("Epic", "carol", Errors::Cancelled());
	Fixture.Tick();
	ASSERT_EQ(Requests.Num(), 2);
	EXPECT_EQ(Requests.Last().Result.GetErrorValue(), Errors::Cancelled());
}

TEST_F(FSessionsCloudTest, FriendsSessionsAreFoundByTheirMember)
{
	Fixture->MakeFriends("Epic", "alice", "bob");
	ASSERT_TRUE(Create(ESessionJoinPolicy::FriendsOnly).IsOk());
	// Counts the sessions that the given process finds for alice. Her id is fetched in that
	// process's scope, as the search is made there.
	auto FindByTarget = [&](FProcessContext& Process)
	{
		FProcessScope Scope(Process);
		FFindSessions::Params Params;
		Params.LocalAccountId = Local(Process);
		Params.MaxResults = 1;
		Params.TargetUser = Fixture->GetAccountId("Epic", "alice");
		return Fixture.Wait(Sessions(Process)->FindSessions(std::move(Params))).GetOkValue().FoundSessionIds.Num();
	};
	// Bob is alice's friend and finds her friends-only session. Carol is a stranger and gets an ok
	// result with no ids, not an error, which is why the lambda can read the value straight away.
	EXPECT_EQ(FindByTarget(Client), 1);
	EXPECT_EQ(FindByTarget(Third), 0);
	// Search results only show public sessions that take members.
	FProcessScope Scope(Third);
	EXPECT_TRUE(Fixture.Wait(Sessions(Third)->FindSessions({Local(Third)})).GetOkValue().FoundSessionIds.IsEmpty());
}

TEST_F(FSessionsCloudTest, ConnectStringPointsAtTheHostingProcess)
{
	ASSERT_TRUE(Create().IsOk());
	const uint64 Key = GetHostSessionKey();
	ASSERT_TRUE(Join(Client, Key).IsOk());
	FProcessScope Scope(Client);
	const FOnlineSessionId Id = Fixture->GetSessionId("Epic", Key);
	// Lobby defaults to an unset id, so the session id decides where the string points. The calls
	// run in the scope opened above, in which Id was made.
	auto Resolve = [&](FName Port, FOnlineLobbyId Lobby = FOnlineLobbyId()) { return Sessions(Client)->GetResolvedConnectString({Local(Client), Lobby, Id, Port}); };
	// With no address set the process name stands in for it, and the game port is 7777.
	EXPECT_EQ(Resolve(NAME_GamePort).GetOkValue().ResolvedConnectString, FString("Host:7777"));
	// Both are changed after the join and show in the very next answer, so the string is worked
	// out on each call and not kept from the time of joining. The game port now gives 7000 and the
	// beacon port 15001.
	Fixture->SetProcessAddress("Host", "10.0.0.1");
	Fixture->SetPorts(7000, 15001);
	EXPECT_EQ(Resolve(NAME_GamePort).GetOkValue().ResolvedConnectString, FString("10.0.0.1:7000"));
	EXPECT_EQ(Resolve(FName("BeaconPort")).GetOkValue().ResolvedConnectString, FString("10.0.0.1:15001"));
	// An unknown port name is the caller's mistake, InvalidParams. A lobby id is turned down as
	// NotImplemented even though a valid session id is passed beside it.
	EXPECT_EQ(Resolve(FName("VoicePort")).GetErrorValue(), Errors::InvalidParams());
	EXPECT_EQ(Resolve(NAME_GamePort, FOnlineLobbyId(EOnlineServices::Epic, 1)).GetErrorValue(), Errors::NotImplemented());
}

TEST_F(FSessionsCloudTest, SessionNamesAreTakenOncePerProcess)
{
	ASSERT_TRUE(Create().IsOk());
	// Host already holds a session by this name. The name is taken for that process alone, or
	// Client's create below would fail as well.
	EXPECT_EQ(Create().GetErrorValue(), Errors::InvalidState());
	{
		// Bob hosts his own session, then tries to join alice's under the same name.
		FProcessScope Scope(Client);
		ASSERT_TRUE(Fixture.Wait(Sessions(Client)->CreateSession({Local(Client), NAME_GameSession})).IsOk());
	}
	// Alice's session is public and has room, so the refusal comes from the name that Client
	// already uses for its own.
	EXPECT_EQ(Join(Client, GetHostSessionKey()).GetErrorValue(), Errors::InvalidState());
}

TEST_F(FSessionsCloudTest, SnapshotsStayTheSameUntilTheSessionChanges)
{
	ASSERT_TRUE(Create().IsOk());
	TSharedPtr<const ISession> First = Named(Host);
	// Compares addresses, not contents: as long as nothing changes, each lookup must hand out the
	// same object.
	EXPECT_EQ(Named(Host).get(), First.get());
	ASSERT_TRUE(Join(Client, GetHostSessionKey()).IsOk());
	TSharedPtr<const ISession> Second = Named(Host);
	EXPECT_NE(Second.get(), First.get());
	// The first snapshot is still held here and keeps its one member. A change makes a new object
	// and leaves those handed out before as they were.
	EXPECT_EQ(First->GetSessionMembers().Num(), 1);
	EXPECT_EQ(Second->GetSessionMembers().Num(), 2);
}

TEST_F(FSessionsCloudTest, CreatingNeedsASignedInAccountAndAName)
{
	FProcessScope Scope(Host);
	// Bob is signed in, but on Client. Sign-in counts per process, so on Host his account may not
	// create a session.
	EXPECT_EQ(Fixture.Wait(Sessions(Host)->CreateSession({Fixture->GetAccountId("Epic", "bob"), NAME_GameSession})).GetErrorValue(), Errors::NotLoggedIn());
	EXPECT_EQ(Fixture.Wait(Sessions(Host)->CreateSession({Local(Host), NAME_None})).GetErrorValue(), Errors::InvalidParams());
	// Neither refused create may leave a session behind under the name.
	EXPECT_EQ(Sessions(Host)->GetSessionByName({NAME_GameSession}).GetErrorValue(), Errors::NotFound());
	// This id is built by hand with no session behind it, as the backend is empty at this point.
	EXPECT_EQ(Fixture.Wait(Sessions(Host)->JoinSession({Local(Host), NAME_GameSession, FOnlineSessionId(EOnlineServices::Epic, 9)})).GetErrorValue(), Errors::NotFound());
}

TEST_F(FSessionsCloudTest, AnEndedSessionIsGoneForEveryProcess)
{
	struct FCase
	{
		const char* Name;
		bool bDestroy;
	};
	// The owner ends it; or the owner leaves, the session passes on, and its last member leaves.
	for (const FCase& Case : {FCase{"destroyed by its owner", true}, FCase{"left by its last member", false}})
	{
		SCOPED_TRACE(Case.Name);
		// Both passes use the same backend and processes, so a name left in use by the first would
		// make this create fail in the second.
		ASSERT_TRUE(Create().IsOk());
		const uint64 Key = GetHostSessionKey();
		const FOnlineSessionId Id = [&] { FProcessScope Scope(Host); return Fixture->GetSessionId("Epic", Key); }();
		ASSERT_TRUE(Join(Client, Key).IsOk());
		Fixture.Tick();
		TOnlineEventRecorder<FSessionUpdated> ClientEvents(Sessions(Client)->OnSessionUpdated());
		TOnlineEventRecorder<FSessionUpdated> ThirdEvents(Sessions(Third)->OnSessionUpdated());
		{
			FProcessScope Scope(Host);
			ASSERT_TRUE(Fixture.Wait(Sessions(Host)->LeaveSession({Local(Host), NAME_GameSession, Case.bDestroy})).IsOk());
		}
		if (!Case.bDestroy)
		{
			// When alice leaves, bob becomes the owner and Client gets an event for it. It is let
			// out and cleared here, so that the count below covers bob's own leaving alone.
			Fixture.Tick();
			ClientEvents.Reset();
			FProcessScope Scope(Client);
			ASSERT_TRUE(Fixture.Wait(Sessions(Client)->LeaveSession({Local(Client), NAME_GameSession, false})).IsOk());
		}
		Fixture.Tick();
		EXPECT_TRUE(Fixture->GetSessions("Epic").IsEmpty());
		// A member that was still in it hears once that everyone is out; a process that never
		// knew it hears nothing.
		if (Case.bDestroy)
		{
			ASSERT_EQ(ClientEvents.Num(), 1);
			EXPECT_EQ(ClientEvents.Last().SessionName, NAME_GameSession);
			FProcessScope Scope(Client);
			// The list names everyone who was in, the receiver included, in the order they joined:
			// alice created the session, bob came after.
			EXPECT_EQ(ClientEvents.Last().SessionUpdate.RemovedSessionMembers, TArray<FAccountId>({Fixture->GetAccountId("Epic", "alice"), Fixture->GetAccountId("Epic", "bob")}));
		}
		else
		{
			// Bob ended it with his own call, so his process gets no event to tell him so.
			EXPECT_EQ(ClientEvents.Num(), 0);
		}
		EXPECT_EQ(ThirdEvents.Num(), 0);
		for (FProcessContext* Process : {&Host, &Client, &Third})
		{
			FProcessScope Scope(*Process);
			EXPECT_FALSE(Named(*Process));
			// The two ways of looking up an ended session answer differently: GetSessionById fails
			// with NotFound, while a search by the same id succeeds and returns no ids.
			EXPECT_EQ(Sessions(*Process)->GetSessionById({Id}).GetErrorValue(), Errors::NotFound());
			FFindSessions::Params ById;
			ById.LocalAccountId = Local(*Process);
			ById.SessionId = Id;
			EXPECT_TRUE(Fixture.Wait(Sessions(*Process)->FindSessions(std::move(ById))).GetOkValue().FoundSessionIds.IsEmpty());
			FFindSessions::Params Search;
			Search.LocalAccountId = Local(*Process);
			EXPECT_TRUE(Fixture.Wait(Sessions(*Process)->FindSessions(std::move(Search))).GetOkValue().FoundSessionIds.IsEmpty());
		}
		// The name is free again in the member's process.
		FProcessScope Scope(Client);
		FCreateSession::Params Params;
		Params.LocalAccountId = Local(Client);
		Params.SessionName = NAME_GameSession;
		ASSERT_TRUE(Fixture.Wait(Sessions(Client)->CreateSession(std::move(Params))).IsOk());
		// Ends bob's session too, so that the next pass starts with an empty backend and a free
		// name.
		ASSERT_TRUE(Fixture.Wait(Sessions(Client)->LeaveSession({Local(Client), NAME_GameSession, true})).IsOk());
		Fixture.Tick();
	}
}

TEST_F(FSessionsCloudTest, FindingByIdShowsWhatTheHostLastSet)
{
	ASSERT_TRUE(Create(ESessionJoinPolicy::Public, 4).IsOk());
	const uint64 Key = GetHostSessionKey();
	// Seen once before the change, so that a view kept from then would show.
	{
		FProcessScope Scope(Third);
		ASSERT_TRUE(Sessions(Third)->GetSessionById({Fixture->GetSessionId("Epic", Key)}).GetOkValue().Session->IsJoinable());
	}
	FSessionSettingsUpdate Mutations;
	// The new values all differ from what Create set: Public becomes InviteOnly, 4 becomes 2, true
	// becomes false and 1 becomes 7. SessionBackend isn't mentioned and has to come through
	// unchanged.
	Mutations.JoinPolicy = ESessionJoinPolicy::InviteOnly;
	Mutations.NumMaxConnections = 2u;
	Mutations.bAllowNewMembers = false;
	Mutations.UpdatedCustomSettings.Add(FName("CrossplayGroup"), FCustomSessionSetting{FSchemaVariant(int64(7))});
	ASSERT_TRUE(UpdateSettings(Host, Mutations).IsOk());
	Fixture.Tick();

	// A process that is not a member looks the session up by its id, as an invite does.
	FProcessScope Scope(Third);
	const FOnlineSessionId Id = Fixture->GetSessionId("Epic", Key);
	FFindSessions::Params ById;
	ById.LocalAccountId = Local(Third);
	ById.SessionId = Id;
	const TOnlineResult<FFindSessions> Found = Fixture.Wait(Sessions(Third)->FindSessions(std::move(ById)));
	ASSERT_TRUE(Found.IsOk());
	ASSERT_EQ(Found.GetOkValue().FoundSessionIds, TArray<FOnlineSessionId>({Id}));
	const TOnlineResult<FGetSessionById> Session = Sessions(Third)->GetSessionById({Id});
	ASSERT_TRUE(Session.IsOk());
	const FSessionSettings& Settings = Session.GetOkValue().Session->GetSessionSettings();
	EXPECT_EQ(Settings.JoinPolicy, ESessionJoinPolicy::InviteOnly);
	EXPECT_EQ(Settings.NumMaxConnections, 2u);
	EXPECT_FALSE(Settings.bAllowNewMembers);
	EXPECT_EQ(Settings.CustomSettings.FindChecked(FName("CrossplayGroup")).Data.GetInt64(), 7);
	EXPECT_EQ(Settings.CustomSettings.FindChecked(FName("SessionBackend")).Data.GetString(), "Epic");
	// Alice is the one member, so the new limit of 2 leaves 1 place. The session isn't joinable in
	// spite of that: an open place isn't enough when new members aren't allowed.
	EXPECT_EQ(Session.GetOkValue().Session->GetNumOpenConnections(), 1u);
	EXPECT_FALSE(Session.GetOkValue().Session->IsJoinable());
	// And the services hold it to that.
	EXPECT_EQ(Fixture.Wait(Sessions(Third)->JoinSession({Local(Third), NAME_GameSession, Id, true})).GetErrorValue(), Errors::AccessDenied());
}
