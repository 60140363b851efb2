/*
 * Runs simulated host and member processes against one shared cloud and checks what travel
 * failures, session leaves, presence updates and engine disconnects do to it. A scenario starts
 * its processes and, where it needs them, signs players in and hosts and joins a session, before
 * it calls the service under test from the process it has entered. Outcomes are read from the
 * cloud's members, presence and call log, from captured log lines, from dispatched events and from
 * returned futures. Service calls finish as the simulation runs frames, so checks on their outcome
 * come after RunFrames or RunUntil, except where a case makes calls complete inside the call.
 */
#include "ChimewellSubsystem.h"
#include "CommonSessionSubsystem.h"
#include "CommonSessionTags.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameplayEvent.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationSession.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/SessionTest.h"
#include "OnlineIntegrationTestSupport/TestGameInstance.h"
#include "SessionInformationPrivate.h"

using namespace UE::Online;

// The session subsystem's services between a host and a member process that see each other
// only through the online services.
using SessionServicesScenario = FSessionTest;

TEST_F(SessionServicesScenario, TravelFailureOfTheOwnWorldIsLoggedAndDispatched)
{
	StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
	TArray<FGameplayEvent> Events;
	// The lambda writes into Events by reference, so each Reset further down also empties what the
	// delegate has gathered so far.
	GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&Events](const FGameplayEvent& Event) { Events.Add(Event); }));
	UWorld* World = GetGameInstance()->GetWorld();
	ASSERT_NE(World, nullptr);

	struct FCase
	{
		int32 Type;
		const char* Name;
		// The expected payload is the failure value as lower-case hexadecimal text, with zero
		// written as "Success": 3 gives "3", 11 gives "b" and 12 gives "c".
		const char* Payload;
	};
	// The last row lies one past the highest named failure, so its name falls back to the engine's
	// text for unknown values while the event is still dispatched with the number.
	const FCase Cases[] = {
		{0, "NoLevel", "Success"},
		{3, "PackageMissing", "3"},
		{11, "ClientTravelFailure", "b"},
		{12, "Unknown ETravelFailure error occurred.", "c"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Events and log are emptied for each row; otherwise the count of one event would fail
		// from the second row on, and an earlier row's log line could satisfy a later check.
		Events.Reset();
		Log.Clear();
		GEngine->BroadcastTravelFailure(World, static_cast<ETravelFailure::Type>(Case.Type), FString("lost"));
		EXPECT_TRUE(Log.Contains(LogCommonSession.GetCategoryName(), ELogVerbosity::Warning,
			FString::Printf("TravelLocalSessionFailure(World: %s, FailureType: %s, ReasonString: lost)", *World->GetPathName(), Case.Name)));
		// This has to be fatal, because the checks after it index Events[0].
		ASSERT_EQ(Events.Num(), 1);
		EXPECT_EQ(Events[0].GameplayTag, FCommonSessionTags::TravelSessionFailure.GetTag());
		EXPECT_TRUE(Events[0].InvolvedObjects.IsEmpty());
		EXPECT_EQ(Events[0].Payload.GetValue<FString>().ToStdString(), Case.Payload);
	}

	// Another world's failure is not this game's.
	Events.Reset();
	Log.Clear();
	// With no world given, the failure must be neither dispatched nor logged; the reason text
	// "elsewhere" is unique in this test, so searching for it is enough.
	GEngine->BroadcastTravelFailure(nullptr, ETravelFailure::TravelFailure, FString("elsewhere"));
	EXPECT_TRUE(Events.IsEmpty());
	EXPECT_FALSE(Log.Contains(FString("elsewhere")));
}

TEST_F(SessionServicesScenario, FailedServerTravelReachesTheSubsystem)
{
	StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
	int32 Dispatched = 0;
	// Adding the comparison counts 1 for a travel failure event and 0 for another tag, so
	// unrelated events during the frames below do not disturb the total.
	GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&Dispatched](const FGameplayEvent& Event) { Dispatched += Event.GameplayTag == FCommonSessionTags::TravelSessionFailure.GetTag(); }));
	// The failure is armed before the travel is requested. ServerTravel still returns true, since
	// it only accepts the request, and the failure shows up while the frames run.
	GEngine->FailNextTravel(ETravelFailure::ServerTravelFailure, FString("no map"));
	ASSERT_TRUE(GetGameInstance()->GetWorld()->ServerTravel(FString("/Game/Maps/Arena")));
	Simulation.RunFrames(2);
	EXPECT_EQ(Dispatched, 1);
	EXPECT_TRUE(Log.Contains(FString::Printf("TravelLocalSessionFailure(World: %s, FailureType: ServerTravelFailure, ReasonString: no map)", *GetGameInstance()->GetWorld()->GetPathName())));
}

TEST_F(SessionServicesScenario, MemberAndHostLeaveThroughTheServices)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"}));
	FTestProcess& Member = StartClient(FBackendConfig::ForProviders({"Epic"}));
	ULocalUserInfo* HostUser = SignInPlayer(Host, "host", {"Epic"});
	ULocalUserInfo* MemberUser = SignInPlayer(Member, "member", {"Epic"});
	const FOnlineSessionId SessionId = HostGameSession(Host, HostUser, "Epic");
	ASSERT_TRUE(JoinGameSession(Host, SessionId, Member, MemberUser, "Epic"));
	// The key is taken while the session exists, so that the same session can be looked up again
	// after the member has left.
	const uint64 SessionKey = Cloud.GetSessions("Epic")[0];
	EXPECT_EQ(Cloud.GetSessionMembers("Epic", SessionKey), TArray<FString>({FString("host-Epic"), FString("member-Epic")}));

	// The member leaves: its membership goes, the session stays.
	Member.Enter();
	TFuture<TOnlineResult<FLeaveSession>> MemberLeft = Member.GetSubsystem<UCommonSessionSubsystem>()->DestroySession(MemberUser, FName("GameSession"), Member.Backend("Epic"));
	// Nothing has completed yet at this point: the leave depends on service calls that are
	// answered in later frames.
	EXPECT_FALSE(MemberLeft.IsReady());
	Simulation.RunUntil([&MemberLeft] { return MemberLeft.IsReady(); }, 10);
	// RunUntil also stops at its limit, and Get on an unfulfilled future would block the test, so
	// readiness is asserted before the result is read.
	ASSERT_TRUE(MemberLeft.IsReady());
	EXPECT_TRUE(MemberLeft.Get().IsOk());
	EXPECT_EQ(Cloud.GetSessionMembers("Epic", SessionKey), TArray<FString>({FString("host-Epic")}));
	TArray<FString> MemberCalls;
	// NAME_None matches calls of any name; the loop then keeps the two that make up a leave, in
	// the order in which the member's process made them.
	for (const FOnlineCallRecord& Call : Cloud.FindCalls(FName("Epic"), NAME_None, FString("Client1")))
	{
		if (Call.Call == FName("RemoveSessionMember") || Call.Call == FName("LeaveSession"))
		{
			MemberCalls.Add(Call.Call.ToString() + " " + Call.GetParams());
		}
	}
	// The removal comes before the leave. The leave carries bDestroySession=1 even for a plain
	// member, yet the check above shows that the session lives on with its host.
	EXPECT_EQ(MemberCalls, TArray<FString>({FString("RemoveSessionMember LocalAccountId=Epic:Account:2 SessionName=GameSession"),
		FString("LeaveSession LocalAccountId=Epic:Account:2 SessionName=GameSession bDestroySession=1")}));

	// The host's removal is refused, and the leave still goes ahead and ends the session.
	Cloud.FailCalls(FName("Epic"), FName("RemoveSessionMember"), Errors::AccessDenied(), 1, FString("Host"));
	Host.Enter();
	TFuture<TOnlineResult<FLeaveSession>> HostLeft = Host.GetSubsystem<UCommonSessionSubsystem>()->DestroySession(HostUser, FName("GameSession"), Host.Backend("Epic"));
	Simulation.RunUntil([&HostLeft] { return HostLeft.IsReady(); }, 10);
	ASSERT_TRUE(HostLeft.IsReady());
	// Success here means that the future reports the outcome of LeaveSession and not that of the
	// refused removal. With the last member gone the cloud holds no session any more.
	EXPECT_TRUE(HostLeft.Get().IsOk());
	EXPECT_TRUE(Cloud.GetSessions("Epic").IsEmpty());
}

TEST_F(SessionServicesScenario, SessionUpdatesOfTheHostAreReportedPerChange)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"}));
	FTestProcess& Member = StartClient(FBackendConfig::ForProviders({"Epic"}));
	ULocalUserInfo* HostUser = SignInPlayer(Host, "host", {"Epic"});
	ULocalUserInfo* MemberUser = SignInPlayer(Member, "member", {"Epic"});
	const FOnlineSessionId SessionId = HostGameSession(Host, HostUser, "Epic");
	LogCommonSession.SetVerbosity(ELogVerbosity::Verbose);
	// Clearing after the session is hosted leaves only the updates caused by the join to be
	// counted.
	Log.Clear();

	ASSERT_TRUE(JoinGameSession(Host, SessionId, Member, MemberUser, "Epic"));
	Simulation.RunFrames(2);
	// Both processes know the session, and each is told.
	EXPECT_EQ(Log.Count(FString("Session update received")), 2);
	// One member joined, and the host and the member each log it once, which makes two lines. The
	// owner did not change, so no owner line may appear.
	EXPECT_EQ(Log.Count(FString("1 members added")), 2);
	EXPECT_EQ(Log.Count(FString("Updated owner")), 0);
	// The log category is global to the test program, so the raised verbosity would otherwise
	// carry over into later tests.
	LogCommonSession.SetVerbosity(LogCommonSession.GetDefaultVerbosity());
}

TEST_F(SessionServicesScenario, PresenceTimestampGoesToEveryBackendTheLocalPlayerIsLoggedInTo)
{
	// PSN is configured but the player does not sign in to it, so two presence writes are expected
	// below and not three.
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic", "Steam", "PSN"}));
	SignInPlayer(Host, "host", {"Epic", "Steam"});
	// Drops the presence writes and other calls that signing in may have made, so that the count
	// below covers the update alone.
	Cloud.ClearCallLog();

	const int64 Before = FDateTime::UtcNow().ToUnixTimestamp();
	ASSERT_TRUE(Host.GetSubsystem<UCommonSessionSubsystem>()->CallFunctionByName(FName("UpdatePresence")));
	Simulation.RunFrames(2);

	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("PartialUpdatePresence")), 2);
	// Whole seconds of the time of the update: the frames since may have crossed into the next.
	const FString Expected = FString::Printf("%lld", static_cast<long long>(Before));
	// Both ends of the interval are accepted: if the update began at second 1000 and the clock now
	// reads 1001, either "1000" or "1001" passes.
	const FString ExpectedLater = FString::Printf("%lld", static_cast<long long>(FDateTime::UtcNow().ToUnixTimestamp()));
	for (const char* Provider : {"Epic", "Steam"})
	{
		SCOPED_TRACE(Provider);
		const TOptional<FUserPresence> Presence = Cloud.GetPresence(Provider, FString::Printf("host-%s", Provider));
		ASSERT_TRUE(Presence.IsSet());
		const FString* Timestamp = Presence->Properties.Find(FString("LastGameSessionUpdateTimestampUTC"));
		ASSERT_NE(Timestamp, nullptr);
		EXPECT_TRUE(*Timestamp == Expected || *Timestamp == ExpectedLater) << **Timestamp;
	}
}

namespace
{
	// A host and a member whose game instances use the module's online session, both in the
	// member's game session on Epic and Steam.
	class DisconnectScenario : public FSessionTest
	{
	protected:
		void SetUp() override
		{
			const FBackendConfig Backends = FBackendConfig::ForProviders({"Epic", "Steam"});
			FTestProcess& Host = StartHost(Backends, OnlineIntegrationTestGameInstanceConfig());
			FTestProcess& Member = StartClient(Backends, OnlineIntegrationTestGameInstanceConfig());
			HostUser = SignInPlayer(Host, "host", {"Epic", "Steam"});
			MemberUser = SignInPlayer(Member, "member", {"Epic", "Steam"});
			for (const char* Provider : {"Epic", "Steam"})
			{
				// Each provider gets a session of its own with its own id, so the member has to
				// join twice to be in the game on both.
				const FOnlineSessionId Id = HostGameSession(Host, HostUser, Provider);
				// A fatal failure in SetUp makes the test framework skip the test body, so the
				// scenarios can rely on both joins having succeeded.
				ASSERT_TRUE(JoinGameSession(Host, Id, Member, MemberUser, Provider));
			}
		}

		// The member's game session: one link per backend's session, as the member knows it.
		USessionInformationPrivate* GiveMemberItsGameSession()
		{
			FTestProcess& Member = Client(1);
			Member.Enter();
			UCommonSessionSubsystem* Sessions = Member.GetSubsystem<UCommonSessionSubsystem>();
			USessionInformationPrivate* Information = Member.Keep(NewObject<USessionInformationPrivate>(Sessions));
			for (const char* Provider : {"Epic", "Steam"})
			{
				const TOnlineResult<FGetSessionByName> Session = Sessions->GetSessionByName({NAME_GameSession}, Member.Backend(Provider));
				// A fatal assertion cannot be used in a function that returns a value, so a
				// missing session is recorded here and then skipped by the condition below.
				EXPECT_TRUE(Session.IsOk());
				if (Session.IsOk())
				{
					Information->AddSessionBackend(Sessions->FindOrCreateSessionBackendLink(Session.GetOkValue().Session->GetSessionId()), false, nullptr);
				}
			}
			MemberUser->SetGameSession(Information);
			return Information;
		}

		TArray<FString> Members(const char* Provider) const
		{
			// Index 0 is enough because SetUp hosts exactly one session per provider. The host
			// stays in it, so the list does not become empty in these scenarios.
			return Cloud.GetSessionMembers(Provider, Cloud.GetSessions(Provider)[0]);
		}

		ULocalUserInfoPrivate* HostUser = nullptr;
		ULocalUserInfoPrivate* MemberUser = nullptr;
	};
}

TEST_F(DisconnectScenario, DisconnectedMemberLeavesTheGameSessionOnEveryBackend)
{
	// The helper also leaves the member's process entered, so the disconnect below runs in that
	// process.
	GiveMemberItsGameSession();
	FTestProcess& Member = Client(1);
	UOnlineSession* OnlineSession = Member.GetGameInstance()->GetOnlineSession();
	ASSERT_TRUE(OnlineSession && OnlineSession->IsA(UOnlineIntegrationSession::StaticClass()));

	OnlineSession->HandleDisconnect(Member.GetGameInstance()->GetWorld(), nullptr);
	// The user loses its game session within the call itself, before a frame has run; the leaves
	// on the backends finish during the frames that follow.
	EXPECT_EQ(MemberUser->GetGameSession(), nullptr);
	Simulation.RunFrames(4);

	// The host sees the member gone from both sessions, which stay the host's.
	EXPECT_EQ(Members("Epic"), TArray<FString>({FString("host-Epic")}));
	EXPECT_EQ(Members("Steam"), TArray<FString>({FString("host-Steam")}));
	// Two leaves are one per backend, Epic and Steam, and both come from the member's process.
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("LeaveSession"), FString("Client1")), 2);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("LeaveSession"), FString("Host")), 0);
	// The engine's own handling still runs: back to the default map.
	EXPECT_TRUE(Member.GetGameInstance()->GetWorld()->URL.HasOption("closed"));
}

TEST_F(DisconnectScenario, WithoutAGameSessionOnlyTheUsersAreCleared)
{
	FTestProcess& Member = Client(1);
	Member.Enter();
	// A game session on a player that is not the first user is still cleared.
	ASSERT_EQ(Member.State()->GetFirstUserInfo(), MemberUser);
	// SetUp joined the member to both cloud sessions, but GiveMemberItsGameSession is not called
	// here, so the first user holds no game session when the disconnect arrives.
	Cloud.ClearCallLog();

	Member.GetGameInstance()->GetOnlineSession()->HandleDisconnect(Member.GetGameInstance()->GetWorld(), nullptr);
	Simulation.RunFrames(4);
	EXPECT_EQ(MemberUser->GetGameSession(), nullptr);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("LeaveSession")), 0);
	// Host and member are both still in the cloud session: a disconnect leaves by way of the
	// user's game session and does not search the services for memberships.
	EXPECT_EQ(Members("Epic").Num(), 2);
	EXPECT_TRUE(Member.GetGameInstance()->GetWorld()->URL.HasOption("closed"));
}

TEST_F(SessionServicesScenario, DisconnectWithoutAFirstUserOnlyReturnsToTheDefaultMap)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"}), OnlineIntegrationTestGameInstanceConfig());
	Host.Enter();
	// Nobody has signed in, so there is no first user, and the disconnect must cope with the null.
	ASSERT_EQ(Host.State()->GetFirstUserInfo(), nullptr);
	Host.GetGameInstance()->GetOnlineSession()->HandleDisconnect(Host.GetGameInstance()->GetWorld(), nullptr);
	Simulation.RunFrames(2);
	EXPECT_TRUE(Host.GetGameInstance()->GetWorld()->URL.HasOption("closed"));
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("LeaveSession")), 0);
}

TEST_F(SessionServicesScenario, LeavingSurvivesEveryFaultOfItsTwoCalls)
{
	enum class EFault
	{
		FailRemoval,
		FailLeave,
		HoldRemovalThenRelease,
		HoldLeaveForGood,
		CompleteInCall
	};
	struct FCase
	{
		const char* Name;
		EFault Fault;
		// After the frames: whether the future is fulfilled, with which error id ("" for success),
		// and whether the member is still in the session.
		bool bReady;
		// Compared only when bReady is true; for a future that is still pending the empty text
		// carries no meaning.
		const char* ErrorId;
		bool bStillMember;
	};
	// The member is gone in every row, because either call alone takes it out. A refused removal
	// is made good by the leave, and a refused or held leave comes after a removal that has
	// already succeeded.
	const FCase Cases[] = {
		{"removal refused", EFault::FailRemoval, true, "", false},
		{"leave refused", EFault::FailLeave, true, "Common.AccessDenied", false},
		{"removal held, then released", EFault::HoldRemovalThenRelease, true, "", false},
		{"leave held for good", EFault::HoldLeaveForGood, false, "", false},
		{"both complete inside the call", EFault::CompleteInCall, true, "", false},
	};
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"}));
	ULocalUserInfo* HostUser = SignInPlayer(Host, "host", {"Epic"});
	const FOnlineSessionId SessionId = HostGameSession(Host, HostUser, "Epic", FCustomSessionSettingsMap(), 16);
	int32 MemberNumber = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Faults, held calls and timing from the previous row are undone first, so that the next
		// member signs in and joins under ordinary conditions.
		Cloud.ClearFailures();
		Cloud.StopHolding();
		Cloud.ReleaseHeldCalls();
		Cloud.SetCallTiming("Epic", EOnlineCallTiming::NextTick);
		FTestProcess& Member = StartClient(FBackendConfig::ForProviders({"Epic"}));
		// Every row uses a fresh account, member1 to member5, so a membership left over from one
		// row cannot be mistaken for that of another.
		ULocalUserInfo* MemberUser = SignInPlayer(Member, *FString::Printf("member%d", ++MemberNumber), {"Epic"});
		ASSERT_TRUE(JoinGameSession(Host, SessionId, Member, MemberUser, "Epic"));
		const FString MemberAccount = FString::Printf("member%d-Epic", MemberNumber);
		// The fault is armed only after the join and, apart from the call timing, is limited to
		// this member's process, so the host's calls are not touched.
		switch (Case.Fault)
		{
		case EFault::FailRemoval: Cloud.FailCalls("Epic", "RemoveSessionMember", Errors::AccessDenied(), -1, Member.GetName()); break;
		case EFault::FailLeave: Cloud.FailCalls("Epic", "LeaveSession", Errors::AccessDenied(), -1, Member.GetName()); break;
		case EFault::HoldRemovalThenRelease: Cloud.HoldCalls("Epic", "RemoveSessionMember", Member.GetName()); break;
		case EFault::HoldLeaveForGood: Cloud.HoldCalls("Epic", "LeaveSession", Member.GetName()); break;
		case EFault::CompleteInCall: Cloud.SetCallTiming("Epic", EOnlineCallTiming::InCall); break;
		}

		Member.Enter();
		TFuture<TOnlineResult<FLeaveSession>> Left = Member.GetSubsystem<UCommonSessionSubsystem>()->DestroySession(MemberUser, NAME_GameSession, Member.Backend("Epic"));
		// Only when both calls complete inside the call can the future be fulfilled before
		// DestroySession returns.
		EXPECT_EQ(Left.IsReady(), Case.Fault == EFault::CompleteInCall);
		Simulation.RunFrames(3);
		if (Case.Fault == EFault::HoldRemovalThenRelease)
		{
			// A held removal keeps the leave from finishing. Releasing the one held call lets the
			// removal complete, and three more frames give the leave time to follow.
			EXPECT_FALSE(Left.IsReady());
			EXPECT_EQ(Cloud.ReleaseHeldCalls("Epic", "RemoveSessionMember"), 1);
			Simulation.RunFrames(3);
		}
		ASSERT_EQ(Left.IsReady(), Case.bReady);
		// The row with the leave held for good never fulfils its future, so Get is called only in
		// the rows that expect a result.
		if (Case.bReady)
		{
			const TOnlineResult<FLeaveSession>& Result = Left.Get();
			EXPECT_EQ(Result.IsError() ? Result.GetErrorValue().GetErrorId().ToStdString() : std::string(), Case.ErrorId);
		}
		EXPECT_EQ(Cloud.GetSessionMembers("Epic", Cloud.GetSessions("Epic")[0]).Contains(MemberAccount), Case.bStillMember);
		// The member's process goes with its call still held, if it is.
		StopProcess(Member);
		Simulation.RunFrames(1);
	}
	Cloud.StopHolding();
	// The host's session has outlived all five members, including the one whose process stopped
	// while its leave was still held.
	EXPECT_EQ(Cloud.GetSessionMembers("Epic", Cloud.GetSessions("Epic")[0]), TArray<FString>({FString("host-Epic")}));
}
