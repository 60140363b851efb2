#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "HAL/IConsoleManager.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/CommonUserEventRecorder.h"
#include "OnlineIntegrationTestSupport/JoinRequestTest.h"
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"
#include "OnlineIntegrationTestSupport/TestMigrationSequence.h"
#include "SessionInformation.h"
#include "SessionJoiningSequence.h"

using namespace UE::Online;

namespace
{
	const char* const Delaying = "Delaying Session Join because AllowedCrossPlay tag was not here";
	const char* const Replayed = "JoinStartupSession Call Succeeded in Session Subsystem and reset PJR";
	const FName LogCommonUserName("LogCommonUser");
	const FName LogCommonSessionName("LogCommonSession");
}

class JoinRequestScenario : public FJoinRequestTest
{
protected:
	// A crossplay session made on Epic, and an Epic client whose platform UI asks to join it.
	void HostAndStartClient(std::initializer_list<const char*> ClientProviders = {"Epic"})
	{
		const TArray<uint64> Keys = HostInvitableSession("Epic", true, "Epic");
		ASSERT_EQ(Keys.Num(), 1);
		SessionKey = Keys[0];
		StartInvitedClient(ClientProviders);
		ASSERT_NE(ClientUser, nullptr);
	}

	// Runs the client's frames until it joined, failed, or the frames ran out.
	void RunUntilDecided(int32 MaxFrames = 40)
	{
		Simulation.RunUntil([this] { return ClientJoining() != nullptr || !ClientEvents->JoinFailures.IsEmpty(); }, MaxFrames);
		Client->Enter();
	}

	bool IsClientMember(FName Provider = "Epic") const { return Cloud.GetSessionMembers(Provider, SessionKey).Contains(ClientAccount(Provider)); }
	int32 ClientCalls(FName Provider, const char* Call) const { return Cloud.CountCalls(Provider, FName(Call), Client->GetName()); }
	// Forgets the client's link of the session, so that the next request resolves it afresh.
	void ForgetResolvedSession()
	{
		Client->Enter();
		ClientSessions()->RemoveSessionBackendMapping(Cloud.GetSessionId("Epic", SessionKey));
	}

	// A request parked while the client signs in to Steam (its Steam login held until released).
	void StartSigningInToSteam()
	{
		Client->Enter();
		ASSERT_TRUE(Client->SignOut(0, "Steam"));
		Cloud.HoldCalls("Steam", "Login", Client->GetName());
		Client->SignIn(0, "Steam", LoginCredentialsType::AccountPortal, 3);
		Client->Enter();
		ASSERT_NE(ClientUser->GetPendingAuthenticationSequence(), nullptr);
	}
	void FinishSigningInToSteam()
	{
		Cloud.StopHolding();
		Cloud.ReleaseHeldCalls();
		Simulation.RunUntil([this] { return ClientUser->GetLoginStatusForBackend(Client->Backend("Steam")) == ECommonUserLoginStatus::LoggedIn; }, 40);
		Client->Enter();
	}

	// An invite to the session raised while the client signs in to Steam, so that it is parked.
	void ParkInviteWhileSigningIn()
	{
		StartSigningInToSteam();
		RaiseInvite("Epic", SessionKey);
		Simulation.RunFrames(1);
		FinishSigningInToSteam();
	}

	// Runs the client until its request is decided, then the joining sequence it started to its end.
	void JoinToTheEnd()
	{
		RunUntilDecided();
		USessionJoiningSequence* Sequence = Client->Keep(ClientJoining());
		ASSERT_NE(Sequence, nullptr);
		Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 60);
		Client->Enter();
	}

	uint64 SessionKey = 0;
};

TEST_F(JoinRequestScenario, AnAcceptedInviteJoinsTheHostsSessionAndTravels)
{
	HostAndStartClient();
	// The game's own note that it showed its restriction message travels into the local user.
	Client->Enter();
	IConsoleManager::Get().RegisterConsoleVariable("qv.HasCalledRestrictionMessageDialog", true, "");
	EXPECT_FALSE(ClientUser->HasCalledRestrictionMessageDialog());
	RaiseInvite("Epic", SessionKey);
	RunUntilDecided();
	EXPECT_TRUE(ClientUser->HasCalledRestrictionMessageDialog());
	USessionJoiningSequence* Sequence = Client->Keep(ClientJoining());
	ASSERT_NE(Sequence, nullptr);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "Starting Session join after resolve"));
	EXPECT_EQ(ClientTelemetry->Values, TArray<EOnlineSessionFeatureType>({EOnlineSessionFeatureType::OSFT_OnlineMultiplayer}));
	// The decision is made: the sequence holds the session, the root set no longer does.
	EXPECT_EQ(ClientUser->NumPendingJoinDecisions(), 0);

	Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 60);
	Client->Enter();
	ASSERT_TRUE(Sequence->IsFinished());
	EXPECT_FALSE(Sequence->HasErrors());
	EXPECT_TRUE(IsClientMember());
	EXPECT_EQ(Client->GetGameInstance()->GetWorld()->GetNetMode(), NM_Client);
	const USessionInformation* Session = ClientUser->GetGameSession();
	ASSERT_NE(Session, nullptr);
	EXPECT_FALSE(Session->IsRooted());
	EXPECT_TRUE(ClientEvents->JoinFailures.IsEmpty());
}

TEST_F(JoinRequestScenario, ParkedRequestsWaitForTheStartupJoinOfTheUserTheyName)
{
	HostAndStartClient({"Epic", "Steam"});
	UCommonSessionSubsystem* Sessions = ClientSessions();

	// Two requests while signing in: the later one replaces the earlier.
	StartSigningInToSteam();
	RaiseInvite("Epic", SessionKey);
	Simulation.RunFrames(1);
	Cloud.RaiseUISessionJoinRequested("Epic", ClientAccount("Epic"), Errors::Cancelled(), Client->GetName());
	Simulation.RunFrames(1);
	Client->Enter();
	EXPECT_TRUE(Sessions->HasPendingJoinRequest());
	EXPECT_EQ(ClientCalls("Epic", "FindSessions"), 0);
	FinishSigningInToSteam();
	EXPECT_TRUE(Sessions->HasPendingJoinRequest());

	Sessions->JoinStartupSession(ClientUser, NAME_GameSession);
	EXPECT_EQ(Log.Count(Replayed), 1);
	EXPECT_EQ(Log.Count("Invalid Session Join Request"), 1);
	EXPECT_FALSE(Sessions->HasPendingJoinRequest());
	Simulation.RunFrames(10);
	Client->Enter();
	EXPECT_EQ(ClientCalls("Epic", "FindSessions"), 0);
	EXPECT_EQ(ClientJoining(), nullptr);

	// A request for this player's account waits while the game asks for another local user.
	ParkInviteWhileSigningIn();
	ULocalUserInfoPrivate* Stranger = Client->MakeDetachedLocalUser();
	Sessions->JoinStartupSession(Stranger, NAME_GameSession);
	EXPECT_TRUE(Log.Contains("JoinStartupSession: the parked join request is for another local user; it stays parked."));
	EXPECT_TRUE(Sessions->HasPendingJoinRequest());
	EXPECT_EQ(Log.Count(Replayed), 1);

	Sessions->JoinStartupSession(ClientUser, NAME_GameSession);
	EXPECT_EQ(Log.Count(Replayed), 2);
	EXPECT_FALSE(Sessions->HasPendingJoinRequest());
	ASSERT_NO_FATAL_FAILURE(JoinToTheEnd());
	EXPECT_TRUE(IsClientMember());
	// Nothing parked: on an Epic platform backend the start-up join only warns.
	Sessions->JoinStartupSession(ClientUser, NAME_GameSession);
	Sessions->JoinStartupSession(ClientUser, NAME_GameSession);
	EXPECT_EQ(Log.Count("JoinStartupSession: Something failed. Was platform backend found?"), 2);
	EXPECT_FALSE(Sessions->HasAttemptedStartupJoin());
}

TEST_F(JoinRequestScenario, ARequestParkedFromAnotherBackendThanThePlatformIsReplayedOnIt)
{
	// Steam is the client's platform; the invite comes from its Epic account.
	HostAndStartClient({"Steam", "Epic"});
	UCommonSessionSubsystem* Sessions = ClientSessions();
	ParkInviteWhileSigningIn();
	ASSERT_TRUE(Sessions->HasPendingJoinRequest());

	Sessions->JoinStartupSession(ClientUser, NAME_GameSession);
	EXPECT_EQ(Log.Count(Replayed), 1);
	EXPECT_FALSE(Sessions->HasPendingJoinRequest());
	ASSERT_NO_FATAL_FAILURE(JoinToTheEnd());
	EXPECT_TRUE(IsClientMember());
}

TEST_F(JoinRequestScenario, TheCrossplayDecisionFollowsPrivilegeSessionAndSettings)
{
	HostAndStartClient();
	enum class ESettings : uint8
	{
		Absent,
		On,
		Off
	};
	struct FRow
	{
		bool bPrivilege;
		bool bAllowedCrossPlay;
		ESettings Settings;
		bool bSameOrigin;
		bool bJoins;
	};
	const FRow Rows[] = {
		{true, true, ESettings::On, false, true},
		{true, true, ESettings::Off, true, false},
		{true, true, ESettings::Absent, false, true},
		{true, false, ESettings::Off, false, true},
		// Without the privilege a crossplay session is refused even from the own platform.
		{false, true, ESettings::On, true, false},
		{false, false, ESettings::On, true, true},
		{false, false, ESettings::On, false, false},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(testing::Message() << "privilege " << Row.bPrivilege << ", allowed " << Row.bAllowedCrossPlay << ", settings " << static_cast<int>(Row.Settings)
			<< ", same origin " << Row.bSameOrigin);
		SetClientPrivilege("Epic", EUserPrivileges::CanUseCrossPlay, Row.bPrivilege ? EPrivilegeResults::NoFailures : EPrivilegeResults::AccountTypeFailure);
		ASSERT_TRUE(SetHostAttributes("Epic", Row.bAllowedCrossPlay, Row.bSameOrigin ? "Epic" : "PSN"));
		UTestCrossPlayUserSettings* Settings = nullptr;
		if (Row.Settings == ESettings::Absent)
		{
			Client->Enter();
			UGameUserSettings::SetGameUserSettings(nullptr);
		}
		else
		{
			Settings = GiveClientUserSettings(Row.Settings == ESettings::On);
		}
		ForgetResolvedSession();
		ClientEvents->JoinFailures.Reset();
		ClientTelemetry->Values.Reset();

		RaiseInvite("Epic", SessionKey);
		RunUntilDecided();
		EXPECT_EQ(ClientJoining() != nullptr, Row.bJoins);
		EXPECT_EQ(ClientTelemetry->Values.Num(), Row.bJoins ? 1 : 0);
		ASSERT_EQ(ClientEvents->JoinFailures.Num(), Row.bJoins ? 0 : 1);
		if (!Row.bJoins)
		{
			EXPECT_EQ(ClientEvents->JoinFailures[0].Value, EUserJoinSessionFailureReason::CrossPlayFailure);
		}
		// The game's switch is asked only for a crossplay session a privileged player joins.
		if (Settings)
		{
			EXPECT_EQ(Settings->TimesAsked, Row.bPrivilege && Row.bAllowedCrossPlay ? 1 : 0);
		}
		EXPECT_EQ(ClientUser->NumPendingJoinDecisions(), 0);
		CancelClientJoin();
	}
}

TEST_F(JoinRequestScenario, AJoinUnderWayOrAPlayerWithoutOnlinePlayJoinsNothing)
{
	HostAndStartClient();
	// Another session sequence is pending: the decision to join makes nothing and reports nothing.
	UTestMigrationSequence* Other = Client->Keep(Cast<UTestMigrationSequence>(ClientSessions()->CreateSessionMigrationSequence(UTestMigrationSequence::StaticClass())));
	ASSERT_NE(Other, nullptr);
	RaiseInvite("Epic", SessionKey);
	Simulation.RunUntil([this] { return Log.Contains("Starting Session join after resolve"); }, 40);
	Simulation.RunFrames(5);
	Client->Enter();
	EXPECT_EQ(Client->State()->GetPendingSessionMigrationSequence(), Other);
	EXPECT_TRUE(ClientTelemetry->Values.IsEmpty());
	EXPECT_TRUE(ClientEvents->JoinFailures.IsEmpty());
	EXPECT_EQ(ClientUser->NumPendingJoinDecisions(), 0);
	Other->Cancel();

	// No online play: the flow ends before resolving anything.
	ForgetResolvedSession();
	const int32 FindsBefore = ClientCalls("Epic", "FindSessions");
	SetClientPrivilege("Epic", EUserPrivileges::CanPlayOnline, EPrivilegeResults::AgeRestrictionFailure);
	RaiseInvite("Epic", SessionKey);
	Simulation.RunFrames(20);
	Client->Enter();
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "HandleUISessionJoinRequested: the user may not play online."));
	EXPECT_EQ(ClientCalls("Epic", "FindSessions"), FindsBefore);
	EXPECT_EQ(ClientJoining(), nullptr);
	EXPECT_TRUE(ClientEvents->JoinFailures.IsEmpty());
}

TEST_F(JoinRequestScenario, RequestsNotForThisPlayerOrThisBackendAreRefused)
{
	HostAndStartClient({"Epic", "Steam"});
	ASSERT_TRUE(Client->SignOut(0, "Steam"));
	Client->Enter();
	const FOnlineSessionId SessionId = Cloud.GetSessionId("Epic", SessionKey);
	struct FCase
	{
		const char* Name;
		FAccountId Account;
		FName Provider;
		const char* Warning;
	};
	const FCase Cases[] = {
		{"another account", AccountId("Epic", "host-Epic"), "Epic", "HandleUISessionJoinRequested: the request is for another account than the user's."},
		{"a backend signed out of", AccountOf(ClientUser, *Client, "Steam"), "Steam", "HandleUISessionJoinRequested: the user is not logged in to the backend of the request."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FUISessionJoinRequested Request;
		Request.LocalAccountId = Case.Account;
		Request.Result = TResult<FOnlineSessionId, FOnlineError>(SessionId);
		const int32 CallsBefore = ClientCalls("Epic", "QueryUserPrivilege") + ClientCalls("Epic", "FindSessions");
		ClientUser->HandleUISessionJoinRequested(Request, Client->Backend(Case.Provider));
		EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, Case.Warning));
		Simulation.RunFrames(5);
		Client->Enter();
		EXPECT_EQ(ClientCalls("Epic", "QueryUserPrivilege") + ClientCalls("Epic", "FindSessions"), CallsBefore);
	}
}

TEST_F(JoinRequestScenario, SigningOutWhileTheCrossplayAnswerWaitsLeavesNothingRooted)
{
	HostAndStartClient();
	Cloud.HoldCalls("Epic", "QueryUserPrivilege", Client->GetName());
	RaiseInvite("Epic", SessionKey);
	Simulation.RunUntil([this] { return Cloud.NumHeldCalls("Epic", "QueryUserPrivilege") == 1; }, 10);
	// The online-play answer lets the flow resolve; the crossplay answer is held.
	Cloud.ReleaseHeldCalls();
	Simulation.RunUntil([this] { return ClientUser->NumPendingJoinDecisions() == 1; }, 40);
	Client->Enter();
	ASSERT_EQ(ClientUser->NumPendingJoinDecisions(), 1);
	USessionInformation* Held = ClientSessions()->GetOnlineSessionInfo(Cloud.GetSessionId("Epic", SessionKey));
	ASSERT_NE(Held, nullptr);
	EXPECT_TRUE(Held->IsRooted());
	const TWeakObjectPtr<USessionInformation> WeakHeld(Held);

	Cloud.StopHolding();
	ASSERT_TRUE(Client->SignOut(0, "Epic"));
	Client->Enter();
	EXPECT_EQ(ClientUser->NumPendingJoinDecisions(), 0);
	EXPECT_TRUE(!WeakHeld.IsValid() || !WeakHeld->IsRooted());
	Cloud.ReleaseHeldCalls();
	Simulation.RunFrames(10);
	Client->Enter();
	EXPECT_EQ(ClientJoining(), nullptr);
	EXPECT_TRUE(ClientEvents->JoinFailures.IsEmpty());
}

// A session that does not carry the crossplay attribute yet: the flow looks again every 0.25 s,
// reading the session afresh only on PSN.
class JoinRequestRetryScenario : public FJoinRequestTest
{
};

TEST_F(JoinRequestRetryScenario, TheFlowWaitsForTheCrossplayAttribute)
{
	for (const char* Provider : {"Epic", "PSN"})
	{
		SCOPED_TRACE(Provider);
		const bool bFresh = FName(Provider) == FName("PSN");
		if (FTestProcess* Previous = FindProcess("Host"))
		{
			StopProcess(*Client);
			StopProcess(*Previous);
		}
		Log.Clear();
		const TArray<uint64> Keys = HostInvitableSession(Provider, TOptional<bool>(), FString(Provider));
		ASSERT_EQ(Keys.Num(), 1);
		StartInvitedClient({Provider}, FString(), bFresh ? "console" : "client");
		// The game resolved the session before (a friend's session, a list) and holds it: that is
		// what a retry on Epic reuses; on PSN each retry looks afresh all the same.
		FTestProcess* Process = Client;
		USessionInformation* Resolved = nullptr;
		ClientSessions()->ResolveOnlineSession(ClientUser, Cloud.GetSessionId(Provider, Keys[0])).Next([Process, &Resolved](USessionInformation* Information)
		{
			Resolved = Process->Keep(Information);
		});
		Simulation.RunUntil([&Resolved] { return Resolved != nullptr; }, 20);
		Client->Enter();
		ASSERT_NE(Resolved, nullptr);
		const int32 FindsBefore = Cloud.CountCalls(Provider, "FindSessions", Client->GetName());
		RaiseInvite(Provider, Keys[0]);
		// A second of waiting: four retries.
		Simulation.RunFrames(static_cast<int32>(1.0f / FSimulation::DefaultFrameSeconds));
		Client->Enter();
		const int32 Delays = Log.Count(Delaying);
		// Each look takes a privilege answer and, on PSN, a search: a few frames on top of 0.25 s.
		EXPECT_GE(Delays, 3);
		EXPECT_LE(Delays, 5);
		const int32 Finds = Cloud.CountCalls(Provider, "FindSessions", Client->GetName()) - FindsBefore;
		if (bFresh)
		{
			// The look under way may have searched already.
			EXPECT_GE(Finds, Delays);
			EXPECT_LE(Finds, Delays + 1);
		}
		else
		{
			EXPECT_EQ(Finds, 0);
		}
		EXPECT_EQ(ClientJoining(), nullptr);

		if (bFresh)
		{
			// Once the host adds it, the next look joins.
			ASSERT_TRUE(SetHostAttributes(Provider, false, FString(Provider)));
			Simulation.RunUntil([this] { return ClientJoining() != nullptr; }, 40);
			Client->Enter();
			EXPECT_NE(ClientJoining(), nullptr);
			CancelClientJoin();
		}
	}
}

// The command-line lobby on a Steam platform backend: a Steam host's session joined by clients
// started with "+connect_lobby <its key>".
class StartupLobbyScenario : public FJoinRequestTest
{
};

TEST_F(StartupLobbyScenario, TheCommandLineLobbyIsJoinedOnceAndOnlyWhenWellFormed)
{
	const TArray<uint64> Keys = HostInvitableSession("Steam", true, "Steam");
	ASSERT_EQ(Keys.Num(), 1);
	const FString Lobby = FString::Printf("%llu", static_cast<unsigned long long>(Keys[0]));
	struct FCase
	{
		FString CommandLine;
		bool bJoins;
		const char* Warning;
	};
	const FCase Cases[] = {
		{"-log +connect_lobby " + Lobby, true, nullptr},
		{"+CONNECT_LOBBY 987654 +Connect_Lobby " + Lobby + " -windowed", true, nullptr},
		{"+connect_lobby=" + Lobby, false, "JoinStartupSession: the lobby id after \"+connect_lobby\" is not a decimal number within 64 bits; no lobby is joined."},
		{"+connect_lobby 0", false, "JoinStartupSession: lobby id 0 names no lobby; no lobby is joined."},
		{"+connect_lobby -" + Lobby, false, "JoinStartupSession: the lobby id after \"+connect_lobby\" is not a decimal number within 64 bits; no lobby is joined."},
		{"-log", false, nullptr},
	};
	int32 Number = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(*Case.CommandLine);
		Log.Clear();
		const FString Name = FString::Printf("player%d", ++Number);
		StartInvitedClient({"Steam"}, Case.CommandLine, *Name);
		UCommonSessionSubsystem* Sessions = ClientSessions();
		Sessions->JoinStartupSession(ClientUser, NAME_GameSession);
		Sessions->JoinStartupSession(ClientUser, NAME_GameSession);
		EXPECT_TRUE(Sessions->HasAttemptedStartupJoin());
		EXPECT_EQ(Log.Count("UCommonSessionSubsystem::JoinStartupSession Called more than once. Repeated calles will be ignored."), 1);
		if (Case.Warning)
		{
			EXPECT_TRUE(Log.Contains(LogCommonSessionName, ELogVerbosity::Warning, Case.Warning));
		}
		Simulation.RunFrames(5);
		Client->Enter();
		EXPECT_EQ(Cloud.CountCalls("Steam", "JoinSession", Client->GetName()), Case.bJoins ? 1 : 0);
		EXPECT_EQ(Cloud.GetSessionMembers("Steam", Keys[0]).Contains(ClientAccount("Steam")), Case.bJoins);
		// A lobby joined at start-up is no game session of the player, and nothing travels.
		EXPECT_EQ(ClientUser->GetGameSession(), nullptr);
		EXPECT_NE(Client->GetGameInstance()->GetWorld()->GetNetMode(), NM_Client);
		StopProcess(*Client);
	}
}
