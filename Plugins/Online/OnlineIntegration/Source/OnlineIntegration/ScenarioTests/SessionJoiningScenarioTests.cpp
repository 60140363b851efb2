/*
 * Checks the client's side of joining a hosted session, from the resolved session information to
 * the travel, with the session on Epic and a mirror on Steam. The fixture signs both players in,
 * runs a real creation on the host and resolves the main session's id on the client; each test
 * then joins with one condition changed. Faults and held calls are bound to the client process by
 * name, so the host's calls are not affected. The outcomes compared are the tagged errors, the
 * number of finishes, the members left on each provider, the travel address and whether the
 * pending sequence was released.
 */
#include "ChimewellSubsystem.h"
#include "CommonSessionStatics.h"
#include "GameplayEvent.h"
#include "OnlineIntegrationBackend.h"
#include "CommonSessionSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/SessionCreationTest.h"
#include "OnlineSessionBackendLink.h"
#include "SessionCreationSequence.h"
#include "SessionDelegates.h"
#include "SessionInformation.h"
#include "SessionJoiningSequence.h"

#include <memory>

using namespace UE::Online;

// A host hosts through the creation sequence (main session on Epic, mirror on Steam, listening);
// a client resolves the main session's id and joins it.
class SessionJoiningScenario : public FSessionCreationTest
{
protected:
	// With bFailMainMetadata the host's update of the main session's cross-references is refused.
	void HostAndResolve(std::initializer_list<const char*> ClientProviders = {"Epic", "Steam"}, bool bFailMainMetadata = false)
	{
		// The host must have finished creating before the client resolves, because the client
		// looks the session up by the id that the creation produced.
		FTestProcess& HostProcess = StartRecordingHost(FBackendConfig().Backend("EpicBackend", "Epic").BackendLine("+MirrorSessionBackends=Steam").Backend("SteamBackend", "Steam"));
		Client = &StartClient(FBackendConfig::ForProviders({"Epic", "Steam"}));
		ULocalUserInfoPrivate* HostUser = SignInPlayer(HostProcess, "host", {"Epic", "Steam"});
		ClientUser = SignInPlayer(*Client, "client", ClientProviders);
		HostProcess.Enter();
		USessionDefinition* Definition = MakeSessionDefinition(HostProcess, {{"HostingBackend", "Epic"}, {"bCreateMirrorSessions", "True"}, {"NetDriverClassName", "/Script/Engine.IpNetDriver"}});
		if (bFailMainMetadata)
		{
			// Has to be in place before the creation starts, as the refused update is one the
			// creation itself makes. The process name keeps the fault on the host.
			Cloud.FailCalls("Epic", "UpdateSessionSettings", Errors::RequestFailure(), 1, HostProcess.GetName());
		}
		USessionCreationSequence* Creation = CreateSequence(MakeSettings(Definition, HostUser));
		ASSERT_TRUE(Creation && Creation->Start());
		// The wait also ends when its limit is reached, so the finished state is asserted
		// separately afterwards.
		Simulation.RunUntil([Creation] { return Creation->IsFinished(); }, 40);
		ASSERT_TRUE(Creation->IsFinished());
		const FString MainId = UCommonSessionSubsystem::OnlineSessionIdToString(Creation->GetCreatedSessions().FindChecked(FName("Epic"))->GetSessionId());

		Client->Enter();
		// The continuation can outlive this function when the wait gives up first, so the answer
		// lives in shared memory and not on the stack. Null stands both for no answer yet and for
		// nothing found, and the assertion below rejects either.
		const std::shared_ptr<USessionInformation*> Answer = std::make_shared<USessionInformation*>(nullptr);
		FTestProcess* Process = Client;
		ClientSessions()->ResolveOnlineSession(ClientUser, UCommonSessionSubsystem::MakeOnlineSessionId(MainId)).Next([Answer, Process](USessionInformation* Information)
		{
			*Answer = Process->Keep(Information);
		});
		Simulation.RunUntil([&Answer] { return *Answer != nullptr; }, 20);
		Client->Enter();
		Resolved = *Answer;
		ASSERT_NE(Resolved, nullptr);
		// Without the main session's cross-references there is no mirror to find.
		ASSERT_EQ(Resolved->GetBackends().Num(), bFailMainMetadata ? 1 : 2);
	}

	UCommonSessionSubsystem* ClientSessions() const { return Client->GetSubsystem<UCommonSessionSubsystem>(); }
	APlayerController* ClientPlayer() const { return Client->GetGameInstance()->GetWorld()->GetFirstPlayerController(); }
	// The sequence is already started when it is returned, so a join that ends inside its own
	// start is not counted in ClientFinishes. Tests that need that count create the sequence and
	// attach their delegate before starting it.
	USessionJoiningSequence* Join(USessionInformation* Session)
	{
		USessionJoiningSequence* Sequence = Cast<USessionJoiningSequence>(UCommonSessionStatics::JoinSession(ClientPlayer(), Session));
		if (Sequence)
		{
			Client->Keep(Sequence);
			Sequence->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([this](UOnlineAsyncOperation*) { ++ClientFinishes; }));
		}
		return Sequence;
	}
	// Looks at the first session the provider lists, which is enough while the host's is the only
	// one; it needs at least one to exist.
	int32 Members(FName Provider) const { return Cloud.GetSessionMembers(Provider, Cloud.GetSessions(Provider)[0]).Num(); }

	FTestProcess* Client = nullptr;
	ULocalUserInfoPrivate* ClientUser = nullptr;
	USessionInformation* Resolved = nullptr;
	int32 ClientFinishes = 0;
};

TEST_F(SessionJoiningScenario, ClientJoinsTheSessionOnEveryLinkedBackendAndTravelsToTheHost)
{
	HostAndResolve();
	USessionJoiningSequence* Sequence = Join(Resolved);
	ASSERT_NE(Sequence, nullptr);
	// The sequence occupies the client's pending slot while it runs, and the slot has to be empty
	// again at the end or the next join could not be made.
	EXPECT_EQ(Client->State()->GetPendingSessionMigrationSequence(), Sequence);
	Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 40);
	ASSERT_TRUE(Sequence->IsFinished());
	EXPECT_EQ(ClientFinishes, 1);
	EXPECT_FALSE(Sequence->HasErrors());
	EXPECT_EQ(Members("Epic"), 2);
	EXPECT_EQ(Members("Steam"), 2);
	// The player ends up with the very object that was resolved, not with a copy of it.
	EXPECT_EQ(ClientUser->GetGameSession(), Resolved);
	EXPECT_EQ(Client->GetGameInstance()->GetWorld()->GetNetMode(), NM_Client);
	// The connect string is the host's address and nothing else.
	EXPECT_FALSE(Sequence->GetTravelURL().IsEmpty());
	EXPECT_FALSE(Sequence->GetTravelURL().Contains(FString("?")));
	EXPECT_EQ(Client->State()->GetPendingSessionMigrationSequence(), nullptr);
}

TEST_F(SessionJoiningScenario, AFailedMirrorJoinStillTravelsAndIsReportedAtTheEnd)
{
	HostAndResolve();
	// Set after the hosting and resolving are done, so the client's join of the mirror is the call
	// it meets.
	Cloud.FailCalls("Steam", "JoinSession", Errors::AccessDenied(), 1, Client->GetName());
	USessionJoiningSequence* Sequence = Join(Resolved);
	ASSERT_NE(Sequence, nullptr);
	Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 40);
	ASSERT_TRUE(Sequence->IsFinished());
	// A mirror is optional for getting to the host: the failure is kept as a single error while
	// the main join and the travel go ahead.
	ASSERT_EQ(Sequence->GetTaggedErrors().Num(), 1);
	EXPECT_EQ(Sequence->GetTaggedErrors()[0].ErrorTag.ToString(), "Online.Error.JoinSessionsFailure");
	EXPECT_EQ(Members("Epic"), 2);
	EXPECT_FALSE(Sequence->GetTravelURL().IsEmpty());
}

TEST_F(SessionJoiningScenario, AFailedJoinOnTheSessionBackendEndsWithoutTravel)
{
	HostAndResolve();
	Cloud.FailCalls("Epic", "JoinSession", Errors::AccessDenied(), 1, Client->GetName());
	USessionJoiningSequence* Sequence = Join(Resolved);
	ASSERT_NE(Sequence, nullptr);
	Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 40);
	ASSERT_TRUE(Sequence->IsFinished());
	EXPECT_EQ(ClientFinishes, 1);
	ASSERT_FALSE(Sequence->GetTaggedErrors().IsEmpty());
	// The join's failure, then the missing game session, which is the one dispatched.
	ASSERT_EQ(Sequence->GetTaggedErrors().Num(), 2);
	EXPECT_EQ(Sequence->GetTaggedErrors()[0].ErrorTag.ToString(), "Online.Error.JoinSessionsFailure");
	EXPECT_EQ(Sequence->GetTaggedErrors()[1].ErrorTag.ToString(), "Online.Error.GetGameSessionResultFailure");
	// Only the host remains on Epic, and the empty address below shows that no travel was asked
	// for.
	EXPECT_EQ(Members("Epic"), 1);
	EXPECT_TRUE(Sequence->GetTravelURL().IsEmpty());
	EXPECT_FALSE(Sequence->IsBoundToTravel());
}

TEST_F(SessionJoiningScenario, APlayerWhoNeverGetsInLeavesEverySessionItJoined)
{
	HostAndResolve();
	// Room on the Steam mirror, none left on the main session.
	{
		FProcessScope InHost = Host().Scope();
		FSessionSettingsUpdate Full;
		// The host already takes the single place, so the client is refused on Epic while Steam
		// still has room. The mirror join can therefore succeed and has to be undone.
		Full.NumMaxConnections = 1;
		const ISessionsPtr Epic = Host().Backend("Epic")->GetServices()->GetSessionsInterface();
		ASSERT_TRUE(Await(Epic->UpdateSessionSettings({AccountId("Epic", "host-Epic"), NAME_GameSession, std::move(Full)})).TryGetResult()->IsOk());
	}
	struct FCase
	{
		const char* Name;
		bool bFull;
		// Null means that the case makes no claim about the last error.
		const char* LastError;
	};
	const FCase Cases[] = {
		{"refused as full on the main backend", true, "Online.Error.GetGameSessionResultFailure"},
		{"joined everywhere, but the host cannot be reached", false, nullptr},
	};
	// The order of the cases matters: the first relies on the limit of 1 set above, and the second
	// raises it to 4 so that both joins succeed and only the connection fails.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (!Case.bFull)
		{
			FProcessScope InHost = Host().Scope();
			FSessionSettingsUpdate Room;
			Room.NumMaxConnections = 4;
			const ISessionsPtr Epic = Host().Backend("Epic")->GetServices()->GetSessionsInterface();
			ASSERT_TRUE(Await(Epic->UpdateSessionSettings({AccountId("Epic", "host-Epic"), NAME_GameSession, std::move(Room)})).TryGetResult()->IsOk());
			// Makes the failure come after the joins, at the travel, when the player is already a
			// member of both sessions.
			Simulation.GetNetwork().SetUnreachable(FString("Host:7777"));
		}
		Client->Enter();
		ClientFinishes = 0;
		USessionJoiningSequence* Sequence = Join(Resolved);
		ASSERT_NE(Sequence, nullptr);
		Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 40);
		ASSERT_TRUE(Sequence->IsFinished());
		EXPECT_EQ(ClientFinishes, 1);
		if (Case.LastError)
		{
			ASSERT_FALSE(Sequence->GetTaggedErrors().IsEmpty());
			EXPECT_EQ(Sequence->GetTaggedErrors().Last().ErrorTag.ToString(), Case.LastError);
		}
		// Leaving goes through the services, so it needs a few more frames after the sequence
		// itself has finished.
		Simulation.RunFrames(5);
		// Only the host is left in either session, and the client no longer calls it its own.
		EXPECT_EQ(Members("Epic"), 1);
		EXPECT_EQ(Members("Steam"), 1);
		Client->Enter();
		EXPECT_EQ(ClientUser->GetGameSession(), nullptr);
		EXPECT_NE(Client->GetGameInstance()->GetWorld()->GetNetMode(), NM_Client);
	}
	// Undoes the network fault that the second case set.
	Simulation.GetNetwork().SetUnreachable(FString("Host:7777"), false);
}

TEST_F(SessionJoiningScenario, AMainSessionWithoutItsCrossReferencesCannotBeJoined)
{
	// The host's update is ignored: it still travels and reports nothing.
	HostAndResolve({"Epic", "Steam"}, true);
	EXPECT_EQ(Events, TArray<FRecordedEvent>());
	EXPECT_EQ(Log.Count("Storing the session metadata failed: Common.RequestFailure. Players cannot join the session through its id."), 1);
	{
		FProcessScope InHost = Host().Scope();
		// The two sides differ: the main session lacks the name of its hosting backend because
		// that update was refused, while the mirror's own update went through and names Epic.
		EXPECT_EQ(GameSessionSetting("Epic", "SessionBackend"), FString());
		EXPECT_EQ(GameSessionSetting("Steam", "SessionBackend"), FString("Epic"));
	}
	// Nothing names the hosting backend: the resolved session has no primary link, and a join of
	// it is refused at its start, silently, and released.
	Client->Enter();
	EXPECT_EQ(Resolved->GetSessionBackend(), nullptr);
	// Calls the static function directly, because the refusal happens inside the start and a
	// delegate added afterwards would not see it. What comes back is a sequence that has already
	// finished, not null.
	USessionMigrationSequence* Refused = UCommonSessionStatics::JoinSession(ClientPlayer(), Resolved);
	ASSERT_NE(Refused, nullptr);
	EXPECT_TRUE(Refused->IsFinished());
	EXPECT_FALSE(Refused->HasErrors());
	EXPECT_EQ(Client->State()->GetPendingSessionMigrationSequence(), nullptr);
	EXPECT_EQ(Members("Epic"), 1);
}

TEST_F(SessionJoiningScenario, RawAddressAndRefusedJoins)
{
	HostAndResolve();
	// Neither a session nor an address: refused, and released so the next join can be made.
	FSessionJoinParams Nothing;
	Nothing.Player = ClientPlayer();
	USessionJoiningSequence* Refused = ClientSessions()->CreateSessionJoiningSequence(Nothing);
	ASSERT_NE(Refused, nullptr);
	// A refused start returns false and still marks the sequence as finished, so a caller that
	// waits for the end does not hang.
	EXPECT_FALSE(Refused->Start());
	EXPECT_TRUE(Refused->IsFinished());
	EXPECT_EQ(Client->State()->GetPendingSessionMigrationSequence(), nullptr);

	// A plain address: the listener's option follows it directly; finished at once.
	const FDelegateHandle Listener = FSessionDelegates::OnJustAboutToTravel->AddLambda([](ULocalUserInfo*, FTravelOptions& Options) { Options.Add(FString("Name"), FString("Player")); });
	FSessionJoinParams Address;
	Address.Player = ClientPlayer();
	Address.RawAddress = "10.0.0.9:7777";
	USessionJoiningSequence* Raw = Client->Keep(ClientSessions()->CreateSessionJoiningSequence(Address));
	ASSERT_NE(Raw, nullptr);
	int32 RawFinishes = 0;
	Raw->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([&RawFinishes](UOnlineAsyncOperation*) { ++RawFinishes; }));
	ASSERT_TRUE(Raw->Start());
	// Nothing to leave or join: it finishes as soon as the travel is asked for, not after it.
	EXPECT_TRUE(Raw->IsFinished());
	FSessionDelegates::OnJustAboutToTravel->Remove(Listener);
	EXPECT_EQ(Raw->GetTravelURL(), "10.0.0.9:7777?Name=Player");
	EXPECT_EQ(RawFinishes, 1);
	EXPECT_FALSE(Raw->IsBoundToTravel());
	// A join by address still gives the player session information, but a new object without
	// backends, so nothing of the resolved session carries over.
	ASSERT_NE(ClientUser->GetGameSession(), nullptr);
	EXPECT_NE(ClientUser->GetGameSession(), Resolved);
	EXPECT_TRUE(ClientUser->GetGameSession()->GetBackends().IsEmpty());
	Simulation.RunFrames(5);
	// Checked again after some frames, because the travel going on in the meantime must not finish
	// the sequence a second time.
	EXPECT_EQ(RawFinishes, 1);
}

TEST_F(SessionJoiningScenario, TimeoutOrCancelDuringTheJoinsEndsOnceWithoutTravel)
{
	HostAndResolve();
	TArray<FString> ClientEvents;
	// Subscribed once for both rounds, which is why the list is emptied at the start of each.
	Client->GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&ClientEvents](const FGameplayEvent& Event)
	{
		ClientEvents.Add(Event.GameplayTag.ToString());
	}));
	for (const bool bTimeout : {true, false})
	{
		SCOPED_TRACE(bTimeout ? "timeout" : "cancel");
		ClientEvents.Reset();
		ClientFinishes = 0;
		// Holding the Epic call keeps the sequence in the middle of its joins for as long as the
		// round needs.
		Cloud.HoldCalls("Epic", "JoinSession", Client->GetName());
		FSessionJoinParams Params;
		Params.Player = ClientPlayer();
		Params.OnlineSession = Resolved;
		USessionJoiningSequence* Sequence = Client->Keep(ClientSessions()->CreateSessionJoiningSequence(Params));
		ASSERT_NE(Sequence, nullptr);
		Sequence->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([this](UOnlineAsyncOperation*) { ++ClientFinishes; }));
		// The cancel round passes a negative value, so that only the cancel can end it; the other
		// round ends by itself after one second.
		Sequence->SetSessionJoiningTimeout(bTimeout ? 1.0f : -1.0f);
		ASSERT_TRUE(Sequence->Start());
		// Waits until the join has really reached the services, so that the timeout or cancel
		// interrupts a call under way and not one still to be made.
		Simulation.RunUntil([this] { return Cloud.NumHeldCalls("Epic", "JoinSession") == 1; }, 20);
		if (bTimeout)
		{
			Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 120);
		}
		else
		{
			Sequence->Cancel();
		}
		ASSERT_TRUE(Sequence->IsFinished());
		EXPECT_EQ(ClientFinishes, 1);
		// A timeout is reported to the player as one event, while a cancel was asked for and stays
		// silent.
		EXPECT_EQ(ClientEvents, bTimeout ? TArray<FString>({FString("Online.Error.JoinSessionsTimeout")}) : TArray<FString>());
		EXPECT_EQ(Client->State()->GetPendingSessionMigrationSequence(), nullptr);

		// The late join changes nothing more: no travel, no second finish, and the player leaves
		// what it joined too late.
		Cloud.StopHolding();
		// Holding is switched off first, so the calls that follow the release, such as the leave,
		// are not caught as well.
		Cloud.ReleaseHeldCalls();
		Simulation.RunFrames(5);
		EXPECT_TRUE(Sequence->GetTravelURL().IsEmpty());
		EXPECT_NE(Client->GetGameInstance()->GetWorld()->GetNetMode(), NM_Client);
		EXPECT_EQ(ClientFinishes, 1);
		// The released join did add the client for a moment; a count of 1 shows that it was taken
		// out again, and the same holds for the mirror.
		EXPECT_EQ(Members("Epic"), 1);
		EXPECT_EQ(Members("Steam"), 1);
		// The held join went through late; leave it for the next round.
		Client->Enter();
		TFuture<TOnlineResult<FLeaveSession>> Left = ClientSessions()->DestroySession(ClientUser, NAME_GameSession, Client->Backend("Epic"));
		// Only completion matters here, so the result is not examined. The next round must not
		// begin with this leave still running, or it could meet the new join.
		Simulation.RunUntil([&Left] { return Left.IsReady(); }, 10);
	}
}

