/*
 * Checks how a client turns the text of a session id into a session information with its backends.
 * The fixture starts a host and a client, lets the host create real sessions in the simulated
 * cloud, and passes ids between the two processes as text. Resolve begins a request as the client
 * and returns a shared FAnswer, which the continuation fills either inside the call or in a later
 * frame; RunUntilAnswered steps the simulation until then. The tests read the cloud's call log and
 * the subsystem's queues to prove how many searches ran, and when. StartPlayers, or the same steps
 * by hand, must come before the other helpers, since those dereference the players it sets.
 */
#include "ChimewellSubsystem.h"
#include "CommonSessionSubsystem.h"
#include "CommonSessionTags.h"
#include "GameplayEvent.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationTestSupport/SessionTest.h"
#include "OnlineSessionBackendLink.h"
#include "SessionInformationPrivate.h"

#include <memory>

using namespace UE::Online;

namespace
{
	FCustomSessionSettingsMap Settings(std::initializer_list<TPair<const char*, FSchemaVariant>> Values)
	{
		FCustomSessionSettingsMap Out;
		for (const TPair<const char*, FSchemaVariant>& Value : Values)
		{
			Out.Add(FName(Value.Key), FCustomSessionSetting{Value.Value, ESchemaAttributeVisibility::Public, 0});
		}
		return Out;
	}

	// These texts are counted in the captured log, so they have to follow the wording that the
	// subsystem logs.
	const char* const ResolveEarlyWarning = "SessionSubsystem: Resolve Online Session Terminated early because there is another session Promise that awaits first.";
	const char* const NoSessionsWarning = "Resolve Online Session returned no sessions.";
}

// A host creates its sessions directly through the services (a main session on Epic, a mirror on
// Steam) and a client, knowing only the main session's id as text, resolves it.
class SessionResolveScenario : public FSessionTest
{
protected:
	void StartPlayers(const FBackendConfig& ClientBackends = FBackendConfig::ForProviders({"Epic", "Steam"}))
	{
		Host = &StartHost(FBackendConfig::ForProviders({"Epic", "Steam"}));
		Client = &StartClient(ClientBackends);
		HostUser = SignInPlayer(*Host, "host", {"Epic", "Steam"});
		ClientUser = SignInPlayer(*Client, "client", {"Epic", "Steam"});
	}

	// The mirror on Steam, then the main session on Epic naming it under MirrorKey (none when
	// empty); answers the main session's id text.
	FString HostWithMirror(FCustomSessionSettingsMap MainSettings, FCustomSessionSettingsMap MirrorSettings = FCustomSessionSettingsMap(), const char* MirrorKey = "SessionId-Steam")
	{
		// The mirror comes first, because the main session's settings need its id. It is hosted
		// even when no key is given, so a test can have a mirror that exists but is not named.
		MirrorId = IdText(HostGameSession(*Host, HostUser, "Steam", std::move(MirrorSettings)));
		if (MirrorKey[0] != '\0')
		{
			MainSettings.Add(FName(MirrorKey), FCustomSessionSetting{FSchemaVariant(MirrorId), ESchemaAttributeVisibility::Public, 0});
		}
		MainId = IdText(HostGameSession(*Host, HostUser, "Epic", std::move(MainSettings)));
		return MainId;
	}

	FString IdText(const FOnlineSessionId& Id) const
	{
		// Ids passed in here come from sessions the host created, so they are turned into text
		// inside the host's scope.
		FProcessScope InHost = Host->Scope();
		return UCommonSessionSubsystem::OnlineSessionIdToString(Id);
	}

	UCommonSessionSubsystem* ClientSessions() const { return Client->GetSubsystem<UCommonSessionSubsystem>(); }

	// The answer of a resolve, kept by the client from the moment it arrives.
	struct FAnswer
	{
		bool bReady = false;
		USessionInformation* Information = nullptr;
	};
	std::shared_ptr<FAnswer> Resolve(const FString& Text, TArray<FName> BackendsToRefresh = TArray<FName>(), bool bForce = false, bool bSuppress = false)
	{
		// The subsystem call has to run as the client, whichever process was entered last.
		Client->Enter();
		const std::shared_ptr<FAnswer> Answer = std::make_shared<FAnswer>();
		FTestProcess* Process = Client;
		// The continuation may run before this call returns, as it does for a cached information
		// or text that is no id. Callers can therefore test bReady straight away to tell an
		// immediate answer from a queued one.
		ClientSessions()->ResolveOnlineSession(ClientUser, UCommonSessionSubsystem::MakeOnlineSessionId(Text), std::move(BackendsToRefresh), bForce, bSuppress)
			.Next([Answer, Process](USessionInformation* Information)
		{
			Answer->bReady = true;
			Answer->Information = Process->Keep(Information);
		});
		return Answer;
	}
	void RunUntilAnswered(const std::shared_ptr<FAnswer>& Answer, int32 MaxFrames = 10)
	{
		Simulation.RunUntil([&Answer] { return Answer->bReady; }, MaxFrames);
		// Entered again after the frames, so that the caller's next calls run as the client.
		Client->Enter();
		// A fatal assertion ends this helper but not the test that called it, so tests that go on
		// to use the information assert on it themselves.
		ASSERT_TRUE(Answer->bReady);
	}

	// Counts since the last ClearCallLog and for the client process alone, so the host's calls do
	// not disturb the numbers. Without a provider the tests use it as the total over all backends.
	int32 ClientFinds(FName Provider = NAME_None) const { return Cloud.CountCalls(Provider, FName("FindSessions"), Client->GetName()); }

	FTestProcess* Host = nullptr;
	FTestProcess* Client = nullptr;
	ULocalUserInfoPrivate* HostUser = nullptr;
	ULocalUserInfoPrivate* ClientUser = nullptr;
	FString MainId;
	FString MirrorId;
};

TEST_F(SessionResolveScenario, TheMainSessionResolvesWithItsMirrorAndIsCachedOnItsLink)
{
	StartPlayers();
	HostWithMirror(Settings({{"SessionBackend", FSchemaVariant("Epic")}, {"Map", FSchemaVariant("Arena")}}));
	// Drops the calls made while signing in and hosting, so that the counts below belong to the
	// resolve.
	Cloud.ClearCallLog();

	const std::shared_ptr<FAnswer> First = Resolve(MainId);
	EXPECT_FALSE(First->bReady) << "searches start on the next tick";
	EXPECT_EQ(ClientFinds(), 0);
	RunUntilAnswered(First);
	USessionInformation* Information = First->Information;
	ASSERT_NE(Information, nullptr);
	ASSERT_EQ(Information->GetBackends().Num(), 2);
	UOnlineSessionBackendLink* Main = Information->GetSessionBackend();
	ASSERT_NE(Main, nullptr) << "the main session names Epic as its home";
	EXPECT_EQ(Main->GetOnlineBackend(), Client->Backend("Epic"));
	// The link's id, turned back into text on the client, must equal the text the host handed out.
	EXPECT_EQ(UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(Main), MainId);
	UOnlineSessionBackendLink* Mirror = Information->GetSessionBackendLink(Client->Backend("Steam"));
	ASSERT_NE(Mirror, nullptr);
	EXPECT_EQ(UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(Mirror), MirrorId);
	EXPECT_EQ(Mirror->GetOnlineSession(), Information);
	FCustomOnlineSessionSetting Map;
	EXPECT_TRUE(Information->GetCustomSetting(FName("Map"), Map)) << "what the host set reaches the client";
	EXPECT_EQ(ClientFinds("Epic"), 1);
	EXPECT_EQ(ClientFinds("Steam"), 1);
	EXPECT_FALSE(Main->IsRooted()) << "the link is rooted only while it is resolved";
	EXPECT_EQ(ClientSessions()->GetNumPendingResolves(), 0);

	// Not forced and not listed: the link's information at once, no search.
	const std::shared_ptr<FAnswer> Cached = Resolve(MainId);
	EXPECT_TRUE(Cached->bReady);
	EXPECT_EQ(Cached->Information, Information);
	EXPECT_EQ(ClientSessions()->GetNumQueuedFindSessionsRequests(), 0);

	// Forced, or with the link's backend listed: a new information.
	struct FCase
	{
		const char* Name;
		TArray<FName> Backends;
		bool bForce;
	};
	// Epic is the main session's backend and stands second in its list, which shows that being
	// listed matters and not being first.
	const FCase Cases[] = {{"forced", {}, true}, {"Epic listed", {FName("Steam"), FName("Epic")}, false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::shared_ptr<FAnswer> Again = Resolve(MainId, Case.Backends, Case.bForce);
		EXPECT_FALSE(Again->bReady);
		RunUntilAnswered(Again);
		EXPECT_NE(Again->Information, nullptr);
		// The first information is still kept by the client, so a different pointer means a new
		// object and not a reused address.
		EXPECT_NE(Again->Information, Information);
	}
}

TEST_F(SessionResolveScenario, HomeBackendAndMirrorIdsComeFromTheSettings)
{
	struct FCase
	{
		const char* Name;
		FCustomSessionSettingsMap Main;
		FCustomSessionSettingsMap Mirror;
		const char* MirrorKey;
		// Counts the main session as well: 2 means main and mirror, 1 means the main session
		// alone.
		int32 Backends;
		// Null when the information must have no home backend at all.
		const char* Home;
	};
	// The home may be named by the main session or by its mirror, in any letter case, and must
	// match a backend the client has. For the mirror id, SessionId-Steam goes before
	// CUSTOMJOININFO: in the non-string case the number 7 sits under the first key and a good id
	// under the second, yet one backend is expected, so a present but unusable value stops the
	// fallback.
	const FCase Cases[] = {
		{"home from the mirror", {}, Settings({{"SessionBackend", FSchemaVariant("Epic")}}), "SessionId-Steam", 2, "Epic"},
		{"home named by neither", {}, {}, "SessionId-Steam", 2, nullptr},
		{"home on the mirror's backend", Settings({{"SessionBackend", FSchemaVariant("Steam")}}), {}, "SessionId-Steam", 2, "Steam"},
		{"home named in another letter case", Settings({{"SessionBackend", FSchemaVariant("epic")}}), {}, "SessionId-Steam", 2, "Epic"},
		{"home naming no backend of ours", Settings({{"SessionBackend", FSchemaVariant("Elsewhere")}}), {}, "SessionId-Steam", 2, nullptr},
		{"mirror under the join-info key", Settings({{"SessionBackend", FSchemaVariant("Epic")}}), {}, "CUSTOMJOININFO", 2, "Epic"},
		{"a non-string mirror id hides the join info",
			Settings({{"SessionBackend", FSchemaVariant("Epic")}, {"SessionId-Steam", FSchemaVariant(int64(7))}}), {}, "CUSTOMJOININFO", 1, "Epic"},
		{"no mirror named", Settings({{"SessionBackend", FSchemaVariant("Epic")}}), {}, "", 1, "Epic"},
		{"mirror text that is no id", Settings({{"SessionBackend", FSchemaVariant("Epic")}, {"SessionId-Steam", FSchemaVariant("Steam://zz")}}), {}, "", 1, "Epic"},
	};
	StartPlayers();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Host->Enter();
		for (const char* Provider : {"Epic", "Steam"})
		{
			// Both sessions use the name NAME_GameSession, so the previous case's pair is left
			// before the next is hosted. On the first pass there is nothing to leave, and the
			// result is not looked at.
			Host->Backend(Provider)->GetServices()->GetSessionsInterface()->LeaveSession(FLeaveSession::Params{AccountOf(HostUser, *Host, Provider), NAME_GameSession, true});
		}
		Simulation.RunFrames(2);
		HostWithMirror(Case.Main, Case.Mirror, Case.MirrorKey);
		Cloud.ClearCallLog();

		const std::shared_ptr<FAnswer> Answer = Resolve(MainId);
		RunUntilAnswered(Answer);
		ASSERT_NE(Answer->Information, nullptr);
		EXPECT_EQ(Answer->Information->GetBackends().Num(), Case.Backends);
		// The main session is searched on Epic, so Steam sees one search for 2 backends and none
		// for 1.
		EXPECT_EQ(ClientFinds("Steam"), Case.Backends - 1) << "a mirror that is not named is not searched";
		const UOnlineSessionBackendLink* Home = Answer->Information->GetSessionBackend();
		if (Case.Home)
		{
			ASSERT_NE(Home, nullptr);
			EXPECT_EQ(Home->GetOnlineBackend(), Client->Backend(Case.Home));
		}
		else
		{
			EXPECT_EQ(Home, nullptr);
		}
	}
}

TEST_F(SessionResolveScenario, ConcurrentResolvesOfOneIdShareOneSearchAndAnswerInOrder)
{
	StartPlayers();
	HostWithMirror(Settings({{"SessionBackend", FSchemaVariant("Epic")}}));
	Cloud.ClearCallLog();
	Client->Enter();
	Log.Clear();

	UCommonSessionSubsystem* Sessions = ClientSessions();
	const FOnlineSessionId Id = UCommonSessionSubsystem::MakeOnlineSessionId(MainId);
	TArray<FString> Order;
	TArray<USessionInformation*> Answers;
	std::shared_ptr<FAnswer> Again;
	int32 FindsAtFirstAnswer = -1;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		// Index is captured by value, since each continuation outlives its loop pass. The rest is
		// captured by reference and stays alive while the frames below run.
		Sessions->ResolveOnlineSession(ClientUser, Id).Next([&, Index](USessionInformation* Information)
		{
			Order.Add(FString::Printf("%d", Index));
			Answers.Add(Client->Keep(Information));
			if (Index == 0)
			{
				// Read before the re-entrant resolve, so the count covers the shared search alone.
				FindsAtFirstAnswer = ClientFinds("Epic");
				// Re-entering from the first answer: a resolve of its own, not a waiter of the one
				// that is answering.
				Again = Resolve(MainId, {}, true);
				EXPECT_FALSE(Again->bReady);
			}
		});
	}
	// The first call starts the resolve; the second and third each log the warning as they join
	// it.
	EXPECT_EQ(Log.Count(FString(ResolveEarlyWarning)), 2);
	Simulation.RunUntil([&] { return Answers.Num() == 3; }, 10);
	Client->Enter();
	ASSERT_EQ(Answers.Num(), 3);
	// The order holds even though the first answer starts another resolve before the second and
	// third have been delivered.
	EXPECT_EQ(Order, TArray<FString>({FString("0"), FString("1"), FString("2")}));
	ASSERT_NE(Answers[0], nullptr);
	EXPECT_EQ(Answers[1], Answers[0]);
	EXPECT_EQ(Answers[2], Answers[0]);
	EXPECT_EQ(FindsAtFirstAnswer, 1) << "three callers, one search";

	ASSERT_TRUE(Again);
	RunUntilAnswered(Again);
	EXPECT_NE(Again->Information, nullptr);
	EXPECT_NE(Again->Information, Answers[0]);
	// One search shared by the three callers and one for the forced resolve made from inside the
	// first answer.
	EXPECT_EQ(ClientFinds("Epic"), 2);
	EXPECT_EQ(Sessions->GetNumPendingResolves(), 0);
}

TEST_F(SessionResolveScenario, AFailedOrEmptySearchAnswersEveryWaiterWithNull)
{
	StartPlayers();
	HostWithMirror(Settings({{"SessionBackend", FSchemaVariant("Epic")}}));
	Client->Enter();
	TArray<FGameplayEvent> Events;
	TArray<int32> WarningsAtEvent;
	// The delegate stays registered for the whole test, so each case clears the lists before it
	// starts.
	Client->GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&](const FGameplayEvent& Event)
	{
		Events.Add(Event);
		// Notes how many warnings had been logged when the event arrived, which is what proves
		// their order later.
		WarningsAtEvent.Add(Log.Count(FString(NoSessionsWarning)));
	}));

	struct FCase
	{
		const char* Name;
		bool bFail;
		bool bSuppress;
		bool bGone;
	};
	// The case in which the session is gone must stay last, because the host leaves its Epic
	// session there and does not create another.
	const FCase Cases[] = {
		{"failed", true, false, false},
		{"failed, event suppressed", true, true, false},
		{"session gone", false, false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (Case.bGone)
		{
			Host->Enter();
			Host->Backend("Epic")->GetServices()->GetSessionsInterface()->LeaveSession(FLeaveSession::Params{AccountOf(HostUser, *Host, "Epic"), NAME_GameSession, true});
			Simulation.RunFrames(2);
		}
		if (Case.bFail)
		{
			Cloud.FailCalls(FName("Epic"), FName("FindSessions"), Errors::NoConnection(), 1, Client->GetName());
		}
		Events.Reset();
		WarningsAtEvent.Reset();
		Cloud.ClearCallLog();
		Log.Clear();
		const std::shared_ptr<FAnswer> First = Resolve(MainId, {}, true, Case.bSuppress);
		// Joins the first request as a waiter. It does not ask for suppression, yet the suppressed
		// case expects no event, so the flag of the request that started the search decides.
		const std::shared_ptr<FAnswer> Second = Resolve(MainId, {}, false, false);
		RunUntilAnswered(First);
		EXPECT_TRUE(Second->bReady);
		EXPECT_EQ(First->Information, nullptr);
		EXPECT_EQ(Second->Information, nullptr);
		EXPECT_EQ(ClientFinds(), 1) << "no mirror is searched";
		// One warning for the search, not one for each of the two waiters.
		EXPECT_EQ(Log.Count(FString(NoSessionsWarning)), 1);
		const FString ErrorText = Errors::NoConnection().GetLogString();
		EXPECT_EQ(Log.Count("Resolve Online Session returned an Error: " + ErrorText), Case.bFail ? 1 : 0);
		// The event belongs to a search that returned an error. A search that succeeds but finds
		// nothing gives the warning and null answers without an event.
		if (Case.bFail && !Case.bSuppress)
		{
			ASSERT_EQ(Events.Num(), 1);
			EXPECT_EQ(Events[0].GameplayTag, FCommonSessionTags::FindSessionFailure.GetTag());
			EXPECT_EQ(Events[0].Payload.GetValue<FString>(), ErrorText);
			EXPECT_EQ(WarningsAtEvent[0], 0) << "the event comes before the warnings";
		}
		else
		{
			EXPECT_TRUE(Events.IsEmpty());
		}
		EXPECT_EQ(ClientSessions()->GetNumPendingResolves(), 0);
	}

	// Text that is no id asks nothing.
	Cloud.ClearCallLog();
	// Covers empty text, a provider without an id, an id that cannot be read and an unknown
	// provider. Each is answered inside the call, before any frame runs.
	for (const char* Text : {"", "Epic://", "Epic://zz", "Unknown://0100"})
	{
		SCOPED_TRACE(Text);
		const std::shared_ptr<FAnswer> Answer = Resolve(FString(Text));
		EXPECT_TRUE(Answer->bReady);
		EXPECT_EQ(Answer->Information, nullptr);
	}
	// Gives a wrongly queued search the time to start, so that the zero below means something.
	Simulation.RunFrames(2);
	EXPECT_EQ(ClientFinds(), 0);
	EXPECT_TRUE(Events.IsEmpty());
}

TEST_F(SessionResolveScenario, ABackendWithoutSessionsAnswersAtOnceWithoutQueueing)
{
	// StartPlayers cannot be used here: the host needs Steam sessions to create one, and the
	// interface has to be taken away before the client starts.
	Host = &StartHost(FBackendConfig::ForProviders({"Epic", "Steam"}));
	HostUser = SignInPlayer(*Host, "host", {"Epic", "Steam"});
	const FString SteamId = IdText(HostGameSession(*Host, HostUser, "Steam"));
	// The client's services come up without sessions on Steam.
	Cloud.SetInterfaces(FName("Steam"), ~EOnlineInterfaces::Sessions);
	Client = &StartClient(FBackendConfig::ForProviders({"Epic", "Steam"}));
	ClientUser = SignInPlayer(*Client, "client", {"Epic", "Steam"});
	ASSERT_EQ(ClientSessions()->GetSessionsInterface(Client->Backend("Steam")), nullptr);

	TArray<FGameplayEvent> Events;
	Client->GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&](const FGameplayEvent& Event) { Events.Add(Event); }));
	const std::shared_ptr<FAnswer> Answer = Resolve(SteamId);
	// No frame has run since the call, so the answer and the failure event both came from inside
	// it.
	ASSERT_TRUE(Answer->bReady);
	EXPECT_EQ(Answer->Information, nullptr);
	EXPECT_EQ(ClientSessions()->GetNumQueuedFindSessionsRequests(), 0);
	EXPECT_EQ(ClientSessions()->GetNumPendingResolves(), 0);
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events[0].GameplayTag, FCommonSessionTags::FindSessionFailure.GetTag());
}

TEST_F(SessionResolveScenario, AMirrorUnderResolveOfItsOwnEndsTheMainResolve)
{
	StartPlayers();
	HostWithMirror(Settings({{"SessionBackend", FSchemaVariant("Epic")}}));
	Log.Clear();
	// The mirror first, as a main session of its own; its search runs beside the main one's.
	const std::shared_ptr<FAnswer> OfMirror = Resolve(MirrorId);
	const std::shared_ptr<FAnswer> OfMain = Resolve(MainId);
	RunUntilAnswered(OfMain);
	EXPECT_EQ(OfMain->Information, nullptr);
	// The main resolve gives up as a whole and answers null, instead of waiting for the other
	// resolve or answering without the mirror.
	EXPECT_EQ(Log.Count(FString("This mirror session is already being resolved. Stop this request")), 1);
	RunUntilAnswered(OfMirror);
	ASSERT_NE(OfMirror->Information, nullptr) << "the other resolve is not affected";
	EXPECT_EQ(UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(OfMirror->Information->GetBackends()[0]), MirrorId);
	EXPECT_EQ(ClientSessions()->GetNumPendingResolves(), 0);
}

TEST_F(SessionResolveScenario, SearchesOfOneAccountTakeTurnsAcrossTicks)
{
	StartPlayers();
	HostWithMirror(Settings({{"SessionBackend", FSchemaVariant("Epic")}}));
	// Completing inside the call is the harder case: the first search is over at once, and the
	// second must still wait for a later tick.
	for (const EOnlineCallTiming Timing : {EOnlineCallTiming::NextTick, EOnlineCallTiming::InCall})
	{
		SCOPED_TRACE(Timing == EOnlineCallTiming::InCall ? "completed inside the call" : "completed on the next tick");
		Cloud.SetCallTiming(FName("Epic"), FName("FindSessions"), Timing);
		Cloud.ClearCallLog();
		Client->Enter();
		UCommonSessionSubsystem* Sessions = ClientSessions();
		const ISessionsPtr Epic = Sessions->GetSessionsInterface(Client->Backend("Epic"));
		FFindSessions::Params Params;
		Params.LocalAccountId = AccountOf(ClientUser, *Client, "Epic");
		Params.SessionId = UCommonSessionSubsystem::MakeOnlineSessionId(MainId);
		TArray<int32> CallsAtCompletion;
		for (int32 Index = 0; Index < 2; ++Index)
		{
			FFindSessions::Params Copy = Params;
			Sessions->AddFindSessionsRequest(Epic, std::move(Copy)).Next([&](const TOnlineResult<FFindSessions>& Result)
			{
				EXPECT_TRUE(Result.IsOk());
				CallsAtCompletion.Add(ClientFinds("Epic"));
			});
		}
		TArray<int32> CallsPerFrame;
		for (int32 Frame = 0; Frame < 4; ++Frame)
		{
			Simulation.RunFrames(1);
			CallsPerFrame.Add(ClientFinds("Epic"));
		}
		// Were both searches started together, the count at the first completion would already be
		// 2.
		EXPECT_EQ(CallsAtCompletion, TArray<int32>({1, 2})) << "the second starts only after the first completed";
		EXPECT_EQ(CallsPerFrame[0], 1) << "one search per account and tick";
		EXPECT_EQ(CallsPerFrame.Last(), 2);
	}

	// A head that is still running holds back its queue, and only its own account's.
	Cloud.SetCallTiming(FName("Epic"), FName("FindSessions"), EOnlineCallTiming::NextTick);
	Cloud.HoldCalls(FName("Epic"), FName("FindSessions"), Client->GetName());
	Cloud.ClearCallLog();
	Client->Enter();
	UCommonSessionSubsystem* Sessions = ClientSessions();
	// Two searches for the Epic account and one for the Steam account. The first Epic search is
	// held, the second waits behind it, and the Steam one has a queue of its own.
	for (const char* Provider : {"Epic", "Epic", "Steam"})
	{
		FFindSessions::Params Params;
		Params.LocalAccountId = AccountOf(ClientUser, *Client, Provider);
		Params.SessionId = UCommonSessionSubsystem::MakeOnlineSessionId(FString(Provider) == "Epic" ? MainId : MirrorId);
		Sessions->AddFindSessionsRequest(Sessions->GetSessionsInterface(Client->Backend(Provider)), std::move(Params));
	}
	Simulation.RunFrames(3);
	EXPECT_EQ(ClientFinds("Epic"), 1);
	EXPECT_EQ(ClientFinds("Steam"), 1) << "another account searches beside the held one";
	// The hold is lifted before the release, so that the second Epic search, which starts
	// afterwards, is not caught by it.
	Cloud.StopHolding();
	// Exactly one held call shows that the second Epic search had not been issued while the first
	// was running.
	EXPECT_EQ(Cloud.ReleaseHeldCalls(), 1);
	Simulation.RunFrames(2);
	EXPECT_EQ(ClientFinds("Epic"), 2);
	Client->Enter();
	EXPECT_EQ(Sessions->GetNumQueuedFindSessionsRequests(), 0);
}

TEST_F(SessionResolveScenario, QueuedRefreshesSearchOnceAndApplyWhatTheHostSet)
{
	StartPlayers();
	HostWithMirror(Settings({{"SessionBackend", FSchemaVariant("Epic")}, {"Map", FSchemaVariant("Arena")}}));
	const std::shared_ptr<FAnswer> Answer = Resolve(MainId);
	RunUntilAnswered(Answer);
	// The refresh queue takes the private type, so the cast must succeed before anything can be
	// enqueued.
	USessionInformationPrivate* Information = Cast<USessionInformationPrivate>(Answer->Information);
	ASSERT_NE(Information, nullptr);

	Host->Enter();
	FUpdateSessionSettings::Params Update;
	Update.LocalAccountId = AccountOf(HostUser, *Host, "Epic");
	Update.SessionName = NAME_GameSession;
	Update.Mutations.UpdatedCustomSettings.Add(FName("Map"), FCustomSessionSetting{FSchemaVariant("Harbour"), ESchemaAttributeVisibility::Public, 0});
	// Waits for the host's change to be complete; otherwise the client's search could still read
	// "Arena".
	ASSERT_TRUE(Await(Host->Backend("Epic")->GetServices()->GetSessionsInterface()->UpdateSessionSettings(std::move(Update))).TryGetResult()->IsOk());

	Client->Enter();
	Cloud.ClearCallLog();
	ClientSessions()->EnqueueSessionDataUpdate(Information);
	// Queueing the same information again must not add a second entry, so one search serves both
	// requests.
	ClientSessions()->EnqueueSessionDataUpdate(Information);
	EXPECT_EQ(ClientSessions()->GetSessionDataUpdateQueue().Num(), 1);
	Simulation.RunFrames(3);
	Client->Enter();
	EXPECT_EQ(ClientFinds("Epic"), 1);
	EXPECT_TRUE(ClientSessions()->GetSessionDataUpdateQueue().IsEmpty());
	FCustomOnlineSessionSetting Map;
	// Read from the same object that was resolved earlier: a refresh updates the information in
	// place and does not replace it.
	ASSERT_TRUE(Information->GetCustomSetting(FName("Map"), Map));
	EXPECT_EQ(Map.Data.ToLogString(), FString("String:Harbour"));
}

TEST_F(SessionResolveScenario, ShuttingDownAnswersResolvesUnderWayAndUnrootsTheirLinks)
{
	StartPlayers();
	HostWithMirror(Settings({{"SessionBackend", FSchemaVariant("Epic")}}));
	// Keeps the main session's search from completing, so the resolve is still under way when the
	// subsystem shuts down.
	Cloud.HoldCalls(FName("Epic"), FName("FindSessions"), Client->GetName());
	const std::shared_ptr<FAnswer> Answer = Resolve(MainId);
	// The search starts on the next tick, so frames must run before there is a call to hold.
	Simulation.RunFrames(2);
	Client->Enter();
	ASSERT_FALSE(Answer->bReady);
	UOnlineSessionBackendLink* Link = ClientSessions()->FindSessionBackendLink(UCommonSessionSubsystem::MakeOnlineSessionId(MainId));
	ASSERT_NE(Link, nullptr);
	// While the resolve waits, the root keeps the link from being garbage collected.
	EXPECT_TRUE(Link->IsRooted());
	// The count is global to the test program, so the value before the shutdown is the baseline.
	const int64 BrokenBefore = FPromiseDiagnostics::GetBrokenPromiseCount();

	ClientSessions()->Deinitialize();
	// Checked without running a frame: shutting down must itself answer with null, unroot the link
	// and empty the queue.
	EXPECT_TRUE(Answer->bReady);
	EXPECT_EQ(Answer->Information, nullptr);
	EXPECT_FALSE(Link->IsRooted());
	EXPECT_EQ(ClientSessions()->GetNumQueuedFindSessionsRequests(), 0);
	// The held search completing late changes nothing.
	Cloud.ReleaseHeldCalls();
	Simulation.RunFrames(2);
	// An unchanged count means that the pending promises were answered and not simply dropped,
	// neither at shutdown nor when the held search came back.
	EXPECT_EQ(FPromiseDiagnostics::GetBrokenPromiseCount(), BrokenBefore);
}
