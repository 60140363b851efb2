/*
 * Drives the session creation sequence of a signed-in host against in-memory services and checks
 * what it leaves on them, in the host's session information, in the events and in the world's URL.
 * Each test starts a host, builds a session definition, creates a sequence, starts it and steps
 * the simulation until it finishes. Creating a sequence already occupies the single pending slot,
 * and finishing or cancelling frees it, so sequences must follow one another. The finish counter
 * and the recorded events build up over a test unless it resets them.
 */
#include "CommonSessionSubsystem.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTestSupport/SessionCreationTest.h"
#include "OnlineIntegrationTestSupport/TestGameInstance.h"
#include "OnlineSessionBackendLink.h"
#include "SessionCreationSequence.h"
#include "SessionDefinition.h"
#include "SessionDelegates.h"
#include "SessionInformation.h"
#include "SessionJoiningSequence.h"

using namespace UE::Online;

namespace
{
	// The hosting backend "Epic" lists "Steam", "PSN" and itself as mirror backends.
	FBackendConfig MirroredBackends()
	{
		// Two of the entries are there to be skipped: PSN, where the host is not signed in by
		// default, and Epic itself, which must not get a second session beside the main one.
		return FBackendConfig()
			.Backend("EpicBackend", "Epic").BackendLine("+MirrorSessionBackends=Steam").BackendLine("+MirrorSessionBackends=PSN").BackendLine("+MirrorSessionBackends=Epic")
			.Backend("SteamBackend", "Steam")
			.Backend("PSNBackend", "PSN");
	}

	// Joins the map and its options in their stored order, so a comparison also checks the order:
	// "/Game/Maps/Arena" with the options "listen" and "Mode=Coop" gives
	// "/Game/Maps/Arena?listen?Mode=Coop".
	FString WorldURLText(const UWorld* World)
	{
		FString Text = World->URL.Map;
		for (const FString& Option : World->URL.Op)
		{
			Text += "?" + Option;
		}
		return Text;
	}
}

// A host hosting game sessions through the creation sequence on the in-memory services.
class SessionCreationScenario : public FSessionCreationTest
{
protected:
	// Null until StartMirroredHost has signed the host in, so tests call that first.
	ULocalUserInfoPrivate* HostUser = nullptr;

	void StartMirroredHost(std::initializer_list<const char*> SignedIn = {"Epic", "Steam"})
	{
		FTestProcess& HostProcess = StartRecordingHost(MirroredBackends());
		HostUser = SignInPlayer(HostProcess, "host", SignedIn);
		ASSERT_NE(HostUser, nullptr);
		// Drops what was recorded during start and sign-in, so later checks see the sequence's
		// events alone.
		Events.Reset();
	}

	// The name ends up in the travel URL as the SessionDefinition option, so a test that compares
	// the whole URL depends on the default.
	USessionDefinition* Definition(std::initializer_list<std::pair<const char*, const char*>> Properties, const char* Name = "TestDefinition")
	{
		return MakeSessionDefinition(Host(), Properties, Name);
	}

	// Looked up afresh on each call because a travel replaces the world. Tests keep an earlier
	// result and compare pointers to tell whether the host travelled.
	UWorld* HostWorld() const { return Host().GetSubsystem<UCommonSessionSubsystem>()->GetGameInstance()->GetWorld(); }
	// Set from the creation of a sequence, before its start, until the sequence finishes or is
	// cancelled.
	USessionMigrationSequence* Pending() const { return State()->GetPendingSessionMigrationSequence(); }

	// The frame limit keeps a stuck sequence from hanging the test, so returning from here does
	// not by itself mean that the sequence finished.
	void RunUntilFinished(const USessionCreationSequence* Sequence, int32 MaxFrames = 40)
	{
		Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, MaxFrames);
	}
};

TEST_F(SessionCreationScenario, HostCreatesMainAndMirrorSessionsCrossReferencesThemAndTravels)
{
	StartMirroredHost();
	// An old game session of the host is left before anything is created.
	HostGameSession(Host(), HostUser, "Epic");
	ASSERT_EQ(NumSessions("Epic"), 1);
	// The id is kept because a count of one Epic session afterwards would look the same whether
	// the old session was replaced or simply stayed.
	const FOnlineSessionId OldSession = GetSubsystem<UCommonSessionSubsystem>()->GetSessionByName({NAME_GameSession}, Backend("Epic")).GetOkValue().Session->GetSessionId();
	// A net driver class is named so that the travel has a driver to install, which gives the
	// later comparison with the default definitions something to detect.
	USessionDefinition* Coop = Definition({{"HostingBackend", "Epic"}, {"bCreateMirrorSessions", "True"}, {"NetDriverClassName", "/Script/Engine.IpNetDriver"}});
	TArray<FString> TravellingUsers;
	const FDelegateHandle Listener = FSessionDelegates::OnJustAboutToTravel->AddLambda([&TravellingUsers](ULocalUserInfo* User, FTravelOptions& Options)
	{
		TravellingUsers.Add(User ? User->GetName() : FString("null"));
		Options.Add(FString("Mode"), FString("Coop"));
	});
	// Cleared after the old session was hosted, so the lines found below come from the sequence.
	Log.Clear();

	USessionCreationSequence* Sequence = CreateSequence(MakeSettings(Coop, HostUser));
	ASSERT_NE(Sequence, nullptr);
	EXPECT_EQ(Pending(), Sequence);
	ASSERT_TRUE(Sequence->Start());
	RunUntilFinished(Sequence);
	// The listener holds a reference to a local array and the delegate is static, so it is removed
	// as soon as the run is over.
	FSessionDelegates::OnJustAboutToTravel->Remove(Listener);

	ASSERT_TRUE(Sequence->IsFinished());
	EXPECT_EQ(Finishes, 1);
	EXPECT_EQ(Pending(), nullptr);
	// Skipping PSN is no error: it leaves a log line but raises no event.
	EXPECT_TRUE(Events.IsEmpty()) << ::testing::PrintToString(Events);
	for (const char* Line : {"Cleaning up Epic session", "Cleaning up Steam session", "Cleaning up PSN session", "Trying to create Epic session", "Trying to create Steam session",
			 "User is not logged in to backend PSN. Skipping mirror session creation."})
	{
		EXPECT_TRUE(Log.Contains(FString(Line))) << Line;
	}
	// One main session (the old one gone), one mirror on Steam, none on PSN nor a second on Epic.
	EXPECT_EQ(NumSessions("Epic"), 1);
	EXPECT_EQ(NumSessions("Steam"), 1);
	EXPECT_EQ(NumSessions("PSN"), 0);
	const TSharedRef<const ISession>* Main = Sequence->GetCreatedSessions().Find(FName("Epic"));
	const TSharedRef<const ISession>* Mirror = Sequence->GetCreatedSessions().Find(FName("Steam"));
	// Both pointers are null when a backend has no created session, so the test stops here before
	// they are dereferenced.
	ASSERT_TRUE(Main && Mirror);
	EXPECT_NE((*Main)->GetSessionId(), OldSession);
	const FString MainId = UCommonSessionSubsystem::OnlineSessionIdToString((*Main)->GetSessionId());
	const FString MirrorId = UCommonSessionSubsystem::OnlineSessionIdToString((*Mirror)->GetSessionId());
	// Both sessions name the hosting backend under "SessionBackend" and carry the other's id under
	// "SessionId-" plus the other's backend. The Epic session thus holds "SessionId-Steam" with
	// the mirror's id, the Steam session "SessionId-Epic" with the main id, and the main session
	// has no entry for itself.
	EXPECT_EQ(GameSessionSetting("Epic", "SessionBackend"), "Epic");
	EXPECT_EQ(GameSessionSetting("Epic", "SessionId-Steam"), MirrorId);
	EXPECT_EQ(GameSessionSetting("Epic", "SessionId-Epic"), "");
	EXPECT_EQ(GameSessionSetting("Steam", "SessionBackend"), "Epic");
	EXPECT_EQ(GameSessionSetting("Steam", "SessionId-Epic"), MainId);

	// The host's session information: the main link primary, the mirror after it.
	USessionInformation* GameSession = HostUser->GetGameSession();
	ASSERT_NE(GameSession, nullptr);
	ASSERT_EQ(GameSession->GetBackends().Num(), 2);
	EXPECT_EQ(GameSession->GetSessionBackend(), GameSession->GetBackends()[0]);
	EXPECT_EQ(GameSession->GetBackends()[0]->GetSessionId(), (*Main)->GetSessionId());
	EXPECT_EQ(GameSession->GetBackends()[1]->GetSessionId(), (*Mirror)->GetSessionId());
	EXPECT_EQ(GameSession->GetSessionDefinition(), Coop);

	// The travel: the map, the definition's "listen", the listener's option, the definition.
	EXPECT_EQ(TravellingUsers, TArray<FString>({HostUser->GetName()}));
	EXPECT_EQ(WorldURLText(HostWorld()), "/Game/Maps/Arena?listen?Mode=Coop?SessionDefinition=TestDefinition");
	const AGameModeBase* GameMode = HostWorld()->GetAuthGameMode();
	ASSERT_NE(GameMode, nullptr);
	EXPECT_EQ(GameSession->GetGameSessionActor(), GameMode->GameSession.Get());
	// Needed beside the comparison above, which would also hold if both actors were null.
	EXPECT_NE(GameSession->GetGameSessionActor(), nullptr);
	// The net drivers installed for the travel are the defaults again.
	EXPECT_EQ(GEngine->NetDriverDefinitions, GetSubsystem<UOnlineIntegrationSubsystem>()->GetDefaultNetDriverDefinitions());

	// The gate is open again, and a finished sequence does not run twice.
	EXPECT_FALSE(Sequence->Start());
	EXPECT_EQ(NumSessions("Epic"), 1);
}

TEST_F(SessionCreationScenario, RefusalsAtStartFinishOnceAndOpenTheGate)
{
	// Steam is left out on purpose: its backend is connected but the host has no login there,
	// which the first case needs.
	StartMirroredHost({"Epic"});
	USessionDefinition* OnEpic = Definition({{"HostingBackend", "Epic"}});
	USessionDefinition* OnSteam = Definition({{"HostingBackend", "Steam"}}, "OnSteam");

	// One refusal: bDisconnect marks the Epic backend as not connected, and bHost false passes a
	// null host to the settings. Tag is the event expected in return.
	struct FCase
	{
		const char* Name;
		USessionDefinition* Definition;
		bool bDisconnect;
		bool bHost;
		const char* Tag;
	};
	const FCase Cases[] = {
		{"host not logged in on the connected backend", OnSteam, false, true, "Online.Error.NotLoggedInToOnlinePlayBackend"},
		{"no host at all", OnEpic, false, false, "Online.Error.NotLoggedInToOnlinePlayBackend"},
		{"hosting backend not connected", OnEpic, true, true, "Online.Error.CreateMainSessionFailure"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Events.Reset();
		Finishes = 0;
		EOnlineBackendConnectionStatus& Status = ReflectedPropertyOf<EOnlineBackendConnectionStatus>(Backend("Epic"), "ConnectionStatus");
		// Written on every pass, not just when disconnecting, so one case's state cannot leak into
		// the next.
		Status = Case.bDisconnect ? EOnlineBackendConnectionStatus::NotConnected : EOnlineBackendConnectionStatus::Connected;

		USessionCreationSequence* Sequence = CreateSequence(MakeSettings(Case.Definition, Case.bHost ? HostUser : nullptr));
		ASSERT_NE(Sequence, nullptr);
		// The refusal happens inside Start: it returns false with the sequence already finished,
		// its event raised and the pending slot free, before a single frame has run.
		EXPECT_FALSE(Sequence->Start());
		EXPECT_TRUE(Sequence->IsFinished());
		EXPECT_EQ(Finishes, 1);
		EXPECT_EQ(Events, TArray<FRecordedEvent>({{Case.Tag, "Offline"}}));
		EXPECT_EQ(Pending(), nullptr);
		// Extra frames would bring out a delayed creation or a second finish.
		Simulation.RunFrames(3);
		EXPECT_EQ(NumSessions("Epic") + NumSessions("Steam"), 0);
		EXPECT_EQ(Finishes, 1);
	}
}

TEST_F(SessionCreationScenario, OneSequenceAtATime)
{
	StartMirroredHost({"Epic"});
	USessionDefinition* OnEpic = Definition({{"HostingBackend", "Epic"}});
	// Holding the call freezes the flow in the middle of creating the main session, which gives
	// the test a running sequence to compete with.
	Cloud.HoldCalls("Epic", "CreateSession");
	USessionCreationSequence* First = CreateSequence(MakeSettings(OnEpic, HostUser));
	ASSERT_NE(First, nullptr);
	ASSERT_TRUE(First->Start());
	Simulation.RunUntil([this] { return Cloud.NumHeldCalls("Epic", "CreateSession") == 1; }, 20);

	// Starting again while the flow runs changes nothing; a second sequence is refused.
	EXPECT_FALSE(First->Start());
	Log.Clear();
	// The refused request returns null and leaves the first sequence in place, which goes on to
	// finish below.
	EXPECT_EQ(CreateSequence(MakeSettings(OnEpic, HostUser)), nullptr);
	EXPECT_TRUE(Log.Contains(FString("UCommonSessionSubsystem::CreateSessionCreationSequence SessionMigrationSequence already exists")));

	// Holding ends before the release, so that calls which follow from the released one are not
	// held in turn.
	Cloud.StopHolding();
	Cloud.ReleaseHeldCalls();
	RunUntilFinished(First);
	EXPECT_TRUE(First->IsFinished());
	EXPECT_EQ(NumSessions("Epic"), 1);
	// A non-null result shows that the finished sequence gave up the pending slot.
	EXPECT_NE(CreateSequence(MakeSettings(OnEpic, HostUser)), nullptr);
}

TEST_F(SessionCreationScenario, WithoutAnOnlineSessionOrWithAnUnknownBackend)
{
	StartMirroredHost();
	// No hosting backend: nothing is created, the host travels with a session information
	// without backends.
	USessionCreationSequence* Offline = CreateSequence(MakeSettings(Definition({{"HostingBackend", "None"}}, "Offline"), HostUser));
	ASSERT_TRUE(Offline->Start());
	RunUntilFinished(Offline);
	EXPECT_TRUE(Offline->IsFinished());
	EXPECT_EQ(NumSessions("Epic") + NumSessions("Steam") + NumSessions("PSN"), 0);
	ASSERT_NE(HostUser->GetGameSession(), nullptr);
	EXPECT_TRUE(HostUser->GetGameSession()->GetBackends().IsEmpty());
	EXPECT_EQ(HostWorld()->URL.Map, "/Game/Maps/Arena");
	EXPECT_TRUE(Events.IsEmpty());

	// A backend the game does not configure: started, nothing created, and no travel.
	Log.Clear();
	// The offline run has already taken the host to the arena map, so the URL could not reveal a
	// second travel; only a changed world pointer would.
	UWorld* WorldBefore = HostWorld();
	USessionCreationSequence* Unknown = CreateSequence(MakeSettings(Definition({{"HostingBackend", "Nowhere"}}, "Unknown"), HostUser));
	// Unlike a backend that is not connected, an unknown one does not make Start fail. The error
	// surfaces while the flow runs.
	ASSERT_TRUE(Unknown->Start());
	RunUntilFinished(Unknown);
	EXPECT_TRUE(Unknown->IsFinished());
	// The counter was not reset, so this is one finish for each of the two sequences.
	EXPECT_EQ(Finishes, 2);
	EXPECT_TRUE(Log.Contains(LogCommonSession.GetCategoryName(), ELogVerbosity::Error, FString("Session creation failed for service backend. Cannot continue with travel.")));
	Simulation.RunFrames(3);
	EXPECT_EQ(HostWorld(), WorldBefore);
	EXPECT_EQ(NumSessions("Epic"), 0);
}

TEST_F(SessionCreationScenario, FailedCreationsAreReportedAndOnlyAMissingMainSessionStopsTheTravel)
{
	StartMirroredHost();
	USessionDefinition* Mirrored = Definition({{"HostingBackend", "Epic"}, {"bCreateMirrorSessions", "True"}});

	// The mirror fails: reported, the main session lacks its id, the host still travels.
	Cloud.FailCalls("Steam", "CreateSession", Errors::AccessDenied(), 1);
	// The failure is set for one call only, so Steam would accept a mirror again in the second
	// half of the test.
	USessionCreationSequence* MirrorFails = CreateSequence(MakeSettings(Mirrored, HostUser));
	ASSERT_TRUE(MirrorFails->Start());
	RunUntilFinished(MirrorFails);
	// Asserted rather than expected, because the next lines index the first event.
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events[0].Tag, "Online.Error.CreateMirrorSessionFailure");
	EXPECT_EQ(Events[0].Payload, Errors::AccessDenied().GetLogString());
	EXPECT_EQ(GameSessionSetting("Epic", "SessionId-Steam"), "");
	// Only the main link is left, since a mirror that was not created adds none.
	EXPECT_EQ(HostUser->GetGameSession()->GetBackends().Num(), 1);
	EXPECT_EQ(HostWorld()->URL.Map, "/Game/Maps/Arena");

	// The main session fails: no mirror, no travel, a session information without backends.
	Events.Reset();
	// The first half ended on the arena map, so the world pointer is again what shows a missing
	// travel.
	UWorld* WorldBefore = HostWorld();
	Cloud.FailCalls("Epic", "CreateSession", Errors::AccessDenied(), 1);
	USessionCreationSequence* MainFails = CreateSequence(MakeSettings(Mirrored, HostUser));
	ASSERT_TRUE(MainFails->Start());
	RunUntilFinished(MainFails);
	EXPECT_TRUE(MainFails->IsFinished());
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events[0].Tag, "Online.Error.CreateMainSessionFailure");
	// The first half left a session on Epic. Zero therefore shows two things: the old session was
	// left before the creation was tried, and no mirror was made without a main session.
	EXPECT_EQ(NumSessions("Epic") + NumSessions("Steam"), 0);
	EXPECT_TRUE(HostUser->GetGameSession()->GetBackends().IsEmpty());
	Simulation.RunFrames(3);
	EXPECT_EQ(HostWorld(), WorldBefore);
	EXPECT_EQ(Finishes, 2);
}

TEST_F(SessionCreationScenario, NoMirrorsUnlessTheDefinitionAsks)
{
	StartMirroredHost();
	// Steam is configured as a mirror and the host is signed in there, so the absent
	// bCreateMirrorSessions is the one thing that keeps the mirror from being made.
	USessionCreationSequence* Sequence = CreateSequence(MakeSettings(Definition({{"HostingBackend", "Epic"}}), HostUser));
	ASSERT_TRUE(Sequence->Start());
	RunUntilFinished(Sequence);
	EXPECT_EQ(NumSessions("Epic"), 1);
	EXPECT_EQ(NumSessions("Steam"), 0);
	EXPECT_EQ(GameSessionSetting("Epic", "SessionBackend"), "Epic");
	EXPECT_EQ(GameSessionSetting("Epic", "SessionId-Steam"), "");
}

// Runs the same interruption twice, once by timeout and once by Cancel, with the main session's
// creation held at the service. Both must finish the sequence once; they differ in that a timeout
// raises an event and a cancel raises none.
TEST_F(SessionCreationScenario, TimeoutAndCancelStopTheFlowWhileTheMainSessionIsMade)
{
	StartMirroredHost();
	USessionDefinition* Mirrored = Definition({{"HostingBackend", "Epic"}, {"bCreateMirrorSessions", "True"}});
	for (const bool bTimeout : {true, false})
	{
		SCOPED_TRACE(bTimeout ? "timeout" : "cancel");
		Events.Reset();
		Finishes = 0;
		UWorld* WorldBefore = HostWorld();
		Cloud.HoldCalls("Epic", "CreateSession");
		USessionCreationSequence* Sequence = CreateSequence(MakeSettings(Mirrored, HostUser));
		ASSERT_NE(Sequence, nullptr);
		// A negative value means no timeout, which the IsTimeoutPending check after the start
		// confirms for the cancel pass.
		Sequence->SetSessionCreationTimeout(bTimeout ? 1.0f : -1.0f);
		TArray<int32> FinishesAtEvents;
		ASSERT_TRUE(Sequence->Start());
		EXPECT_EQ(Sequence->IsTimeoutPending(), bTimeout);
		// The call must have reached the service before the flow is interrupted; otherwise there
		// would be no late result to deliver.
		Simulation.RunUntil([this] { return Cloud.NumHeldCalls("Epic", "CreateSession") == 1; }, 20);
		if (bTimeout)
		{
			// The frame limit is larger than elsewhere because a full second of simulated time has
			// to pass.
			Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 120);
		}
		else
		{
			Sequence->Cancel();
		}
		ASSERT_TRUE(Sequence->IsFinished());
		EXPECT_EQ(Finishes, 1);
		EXPECT_EQ(Pending(), nullptr);
		EXPECT_EQ(Events, bTimeout ? TArray<FRecordedEvent>({{"Online.Error.CreateSessionTimeout", ""}}) : TArray<FRecordedEvent>());

		// The late result is recorded, and nothing follows: no mirror, no metadata, no travel.
		Cloud.StopHolding();
		// The service now completes a creation whose sequence is already over. The session goes
		// into the created sessions, but its missing "SessionBackend" setting shows that the
		// metadata step did not run.
		Cloud.ReleaseHeldCalls();
		Simulation.RunFrames(5);
		EXPECT_NE(Sequence->GetCreatedSessions().Find(FName("Epic")), nullptr);
		EXPECT_EQ(NumSessions("Steam"), 0);
		EXPECT_EQ(GameSessionSetting("Epic", "SessionBackend"), "");
		EXPECT_EQ(HostWorld(), WorldBefore);
		EXPECT_EQ(Finishes, 1);
		// Cancelling a finished sequence must do nothing, so the count stays at one.
		Sequence->Cancel();
		EXPECT_EQ(Finishes, 1);
	}
}

TEST_F(SessionCreationScenario, FailedTravelFinishesTheSequence)
{
	StartMirroredHost({"Epic"});
	USessionCreationSequence* Sequence = CreateSequence(MakeSettings(Definition({{"HostingBackend", "Epic"}}), HostUser));
	// Set up before the start, so that the travel at the end of this sequence is the one that
	// fails.
	GEngine->FailNextTravel(ETravelFailure::ServerTravelFailure, FString("no map"));
	ASSERT_TRUE(Sequence->Start());
	RunUntilFinished(Sequence);
	EXPECT_TRUE(Sequence->IsFinished());
	EXPECT_EQ(Finishes, 1);
	// The sequence must let go of the travel delegates on failure too, or a later travel could
	// still reach it.
	EXPECT_FALSE(Sequence->IsBoundToTravel());
	// The session stays for the host.
	EXPECT_EQ(NumSessions("Epic"), 1);
	EXPECT_EQ(HostUser->GetGameSession()->GetBackends().Num(), 1);
}

TEST_F(SessionCreationScenario, TimeoutsComeFromTheGameConfiguration)
{
	const FBackendConfig Backends = FBackendConfig::ForProviders({"Epic"});
	Backends.AddProvidersTo(Cloud);
	// Each sequence class reads its timeout from the section named after it. The two values
	// differ, so a mix-up between the classes would show.
	StartHost(Backends.ToString(), FString("[/Script/OnlineIntegration.SessionCreationSequence]\nSessionCreationTimeout=30\n"
		"[/Script/OnlineIntegration.SessionJoiningSequence]\nSessionJoiningTimeout=12\n")).Enter();
	// No definition or host is needed, because the sequence is never started and only its
	// configured value is read.
	USessionCreationSequence* Creation = CreateSequence(MakeSettings(nullptr, nullptr));
	ASSERT_NE(Creation, nullptr);
	EXPECT_FLOAT_EQ(Creation->GetSessionCreationTimeout(), 30.0f);
	// Cancelled although never started, to free the pending slot before the joining sequence is
	// created.
	Creation->Cancel();
	USessionJoiningSequence* Joining = Host().Keep(GetSubsystem<UCommonSessionSubsystem>()->CreateSessionJoiningSequence(FSessionJoinParams()));
	ASSERT_NE(Joining, nullptr);
	EXPECT_FLOAT_EQ(Joining->GetSessionJoiningTimeout(), 12.0f);
}
