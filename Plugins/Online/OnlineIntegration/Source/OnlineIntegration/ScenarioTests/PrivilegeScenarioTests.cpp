/*
 * Drives one local user through simulated Epic and Steam services and checks what becomes of the
 * answers to privilege queries. The first half reads the user's cached results, its one-off
 * retrievals and its per-backend checks; the second half watches observers turn a session
 * definition's requirements into an ordered list of failed checks. Tests prepare the simulated
 * cloud, trigger a query, run frames so that the answer can arrive, then read the state. Clearing
 * the call log before a trigger keeps earlier calls out of the counts that follow.
 */
#include "CommonUserSubsystem.h"
#include "CoreTestSupport/ScopedTempDirectory.h"
#include "LocalUserInfoPrivate.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "Misc/CoreDelegates.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLinkPrivate.h"
#include "OnlineUserInfo.h"
#include "OnlinePrivilegeObserver.h"
#include "SessionDefinition.h"

using namespace UE::Online;

namespace
{
	const FName LogCommonUserName("LogCommonUser");
	const FString SucceededLine("QueryUserPrivilege succeded. Privilege Enum Nr:%d");

	EPrivilegeResults Flags(uint32 Value)
	{
		return static_cast<EPrivilegeResults>(Value);
	}

	// Folds the bool and the out parameter of GetPrivilegeResult into one optional, so that
	// "cached with no failures" (set, 0) stays distinct from "not cached" (unset). The raw number
	// is returned because a result may combine several flags.
	TOptional<uint32> Cached(const ULocalUserInfo* User, EUserPrivileges Privilege)
	{
		// A marker put in before the call: if a refused read wrote anything, even NoFailures, the
		// comparison below would show it.
		EPrivilegeResults Out = Flags(0xDEAD);
		if (!User->GetPrivilegeResult(Out, Privilege))
		{
			// EXPECT rather than ASSERT, since a fatal GoogleTest assertion can't be used in a
			// function that returns a value.
			EXPECT_EQ(static_cast<uint32>(Out), 0xDEADu) << "a refused read leaves the out value alone";
			return TOptional<uint32>();
		}
		return static_cast<uint32>(Out);
	}

	// What a future held when it became ready (unset while it is not).
	struct FFutureProbe
	{
		// Attaches the continuation at once, so a future that is already ready fills the state
		// before the constructor ends. Get can therefore tell an answer given inside the call from
		// one that needs frames.
		explicit FFutureProbe(TFuture<ECommonUserPrivilegeResult> Future)
		{
			// The lambda holds its own reference to the shared state and not to the probe. An
			// answer may arrive after a temporary probe is destroyed and still has a valid place
			// to write to.
			Future.Next([State = State](ECommonUserPrivilegeResult Result) { *State = Result; });
		}
		TOptional<ECommonUserPrivilegeResult> Get() const { return *State; }
		// The initializer runs before the constructor body, so the pointer is already valid when
		// the lambda copies it.
		std::shared_ptr<TOptional<ECommonUserPrivilegeResult>> State = std::make_shared<TOptional<ECommonUserPrivilegeResult>>();
	};
}

// A process with Epic (the platform) and Steam, and local user 0; "alice" is age restricted for
// cross-play and has a platform failure for text chat on Epic.
class PrivilegeScenario : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		// Each restricted privilege gets a different value, so a mix-up between caches would show:
		// 0x04 for cross-play, 0x100 for text chat and the combination 0x08 | 0x400 = 0x408 for
		// online play. User-generated content is left out and reads as 0.
		AddAccount("Epic", "alice", 0)
			.Privilege(EUserPrivileges::CanUseCrossPlay, EPrivilegeResults::AgeRestrictionFailure)
			.Privilege(EUserPrivileges::CanCommunicateViaTextOnline, EPrivilegeResults::GenericFailure)
			.Privilege(EUserPrivileges::CanPlayOnline, EPrivilegeResults::AccountTypeFailure | EPrivilegeResults::NetworkConnectionUnavailable);
		StartHost(FBackendConfig::ForProviders({"Epic", "Steam"})).Enter();
		User = Host().InitializeUser(0, 0);
		// A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use User
		// without checking it again.
		ASSERT_NE(User, nullptr);
	}

	// Signs in and runs the frames in which the queries started by the login are answered. When it
	// returns, the three caches filled by a login can be read and no query of that login is left
	// to disturb a later count.
	FAccountId SignInAlice()
	{
		const FAccountId Alice = Host().SignIn(0, "Epic");
		Simulation.RunFrames(2);
		return Alice;
	}

	ULocalUserInfoPrivate* User = nullptr;
};

// Compares the queries sent by a login with those sent by an explicit update. Both the set and the
// order are fixed: a login asks for user content, text chat and cross-play, while UpdatePrivileges
// asks for cross-play before text chat and adds online play.
TEST_F(PrivilegeScenario, LoginFillsThreeCachesAndUpdatePrivilegesTheFourth)
{
	// Before any answer nothing is cached.
	EXPECT_FALSE(Cached(User, EUserPrivileges::CanCommunicateViaTextOnline).IsSet());
	Cloud.ClearCallLog();

	SignInAlice();
	const TArray<FOnlineCallRecord> Calls = Cloud.FindCalls("Epic", "QueryUserPrivilege");
	// Fatal, because the lines below index the array by position.
	ASSERT_EQ(Calls.Num(), 3);
	EXPECT_TRUE(Calls[0].GetParams().EndsWith("Privilege=CanUseUserGeneratedContent"));
	EXPECT_TRUE(Calls[1].GetParams().EndsWith("Privilege=CanCommunicateViaTextOnline"));
	EXPECT_TRUE(Calls[2].GetParams().EndsWith("Privilege=CanUseCrossPlay"));
	EXPECT_EQ(Cached(User, EUserPrivileges::CanUseUserGeneratedContent), TOptional<uint32>(0u));
	EXPECT_EQ(Cached(User, EUserPrivileges::CanUseCrossPlay), TOptional<uint32>(0x04u));
	EXPECT_EQ(Cached(User, EUserPrivileges::CanCommunicateViaTextOnline), TOptional<uint32>(0x100u));
	// Unset, not 0: the login didn't ask for online play, so a reader must not take the missing
	// entry for a granted privilege.
	EXPECT_FALSE(Cached(User, EUserPrivileges::CanPlayOnline).IsSet());
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, FString::Printf(*SucceededLine, 5)));

	Cloud.ClearCallLog();
	Log.Clear();
	// Copies the number out of the shared value; keeping the pointer would compare the new time
	// with itself.
	const double Before = *ULocalUserInfo::sLastPrivilegeUpdateTime;
	// Lets simulated time move on before the update, as the check below wants a strictly later
	// time.
	Simulation.RunFrames(1);
	User->UpdatePrivileges();
	Simulation.RunFrames(2);
	EXPECT_GT(*ULocalUserInfo::sLastPrivilegeUpdateTime, Before);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "Polling Privileges in Update UGC Privileges"));
	const TArray<FOnlineCallRecord> Update = Cloud.FindCalls("Epic", "QueryUserPrivilege");
	ASSERT_EQ(Update.Num(), 4);
	EXPECT_TRUE(Update[0].GetParams().EndsWith("Privilege=CanUseUserGeneratedContent"));
	EXPECT_TRUE(Update[1].GetParams().EndsWith("Privilege=CanUseCrossPlay"));
	EXPECT_TRUE(Update[2].GetParams().EndsWith("Privilege=CanCommunicateViaTextOnline"));
	EXPECT_TRUE(Update[3].GetParams().EndsWith("Privilege=CanPlayOnline"));
	// Both flags survive in the cache: 0x08 for the account type plus 0x400 for the network gives
	// 0x408.
	EXPECT_EQ(Cached(User, EUserPrivileges::CanPlayOnline), TOptional<uint32>(0x408u));

	// A logout does not clear the caches.
	Host().SignOut(0, "Epic");
	Simulation.RunFrames(2);
	EXPECT_EQ(Cached(User, EUserPrivileges::CanPlayOnline), TOptional<uint32>(0x408u));
}

// Changes the platform's answer behind the user's back, so that a cache still holding the value
// from the login can be told from a refreshed one: cross-play has to go from 0x04 to 0.
TEST_F(PrivilegeScenario, ReactivationRefreshesTheThreeCaches)
{
	SignInAlice();
	Cloud.FindAccount("Epic", "alice").Privilege(EUserPrivileges::CanUseCrossPlay, EPrivilegeResults::NoFailures);
	Cloud.ClearCallLog();

	FCoreDelegates::ApplicationHasReactivatedDelegate->Broadcast();
	Simulation.RunFrames(2);

	// Three, where UpdatePrivileges sends four: reactivation repeats the set of queries a login
	// makes.
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 3);
	EXPECT_EQ(Cached(User, EUserPrivileges::CanUseCrossPlay), TOptional<uint32>(0u));
}

// Covers the cases in which no query is sent. Return value and delegate have to be read together:
// offline gives true and 0x400, a missing interface gives false and 0, and an invalid online user
// gives false with no delegate call. The optional answer stays unset in the first two cases, so a
// caller can't rely on it there.
TEST_F(PrivilegeScenario, RetrieveAnswersWithoutQueryingWhenItCannotAsk)
{
	TOptional<EPrivilegeResults> Answer;
	TArray<uint32> Delegated;
	// One delegate serves every call in the test and appends to the same array, which is why the
	// array is emptied between cases.
	auto Record = FOnLocalUserPrivilegeRetrieved::CreateLambda([&Delegated](EPrivilegeResults Result) { Delegated.Add(static_cast<uint32>(Result)); });
	Cloud.ClearCallLog();

	// Not signed in: the link's id belongs to no services, so the user counts as offline.
	EXPECT_TRUE(User->RetrievePrivileges(Answer, EUserPrivileges::CanPlayOnline, Record));
	// No frame has run since the call, so the delegate was executed before RetrievePrivileges
	// returned.
	EXPECT_EQ(Delegated, TArray<uint32>{0x400u});
	EXPECT_FALSE(Answer.IsSet());

	// Signed in, but the services have no privileges interface.
	SignInAlice();
	// Taken away after the sign-in, so that the login itself still runs with the interface and the
	// user counts as online.
	Cloud.SetInterfaces("Epic", EOnlineInterfaces::All & ~EOnlineInterfaces::Privileges);
	Cloud.ClearCallLog();
	Delegated.Reset();
	EXPECT_FALSE(User->RetrievePrivileges(Answer, EUserPrivileges::CanPlayOnline, Record));
	EXPECT_EQ(Delegated, TArray<uint32>{0u});
	EXPECT_FALSE(Answer.IsSet());
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 0);

	// Without a valid online user.
	Log.Clear();
	Delegated.Reset();
	// The object stays in memory but no longer passes a validity check. This case comes last
	// because the user has no usable online user info afterwards.
	User->GetOnlineUserInfo()->MarkAsGarbage();
	EXPECT_FALSE(User->RetrievePrivileges(Answer, EUserPrivileges::CanPlayOnline, Record));
	EXPECT_TRUE(Delegated.IsEmpty());
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "RetrievePrivileges: OnlineUserInfo was invalid."));
}

// Three timings of an answer, each ending in both the delegate and the optional. The optional is
// written when the answer arrives, possibly frames after the call returned, so the caller's
// variable has to outlive the query.
TEST_F(PrivilegeScenario, FailedHeldAndInCallQueriesAnswerThroughTheSamePath)
{
	SignInAlice();
	TOptional<EPrivilegeResults> Answer;
	TArray<uint32> Delegated;
	auto Record = FOnLocalUserPrivilegeRetrieved::CreateLambda([&Delegated](EPrivilegeResults Result) { Delegated.Add(static_cast<uint32>(Result)); });

	// The count of 1 limits the failure to the next query; the one after it gets alice's real
	// result again.
	Cloud.FailCalls("Epic", "QueryUserPrivilege", Errors::RequestFailure(), 1);
	Log.Clear();
	EXPECT_TRUE(User->RetrievePrivileges(Answer, EUserPrivileges::CanUseCrossPlay, Record));
	Simulation.RunFrames(1);
	// A failed request is reported as GenericFailure (0x100) and not as alice's 0x04, so callers
	// see a refusal instead of waiting forever.
	EXPECT_EQ(Answer, TOptional<EPrivilegeResults>(EPrivilegeResults::GenericFailure));
	EXPECT_EQ(Delegated, TArray<uint32>{0x100u});
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "QueryUserPrivilege did not return a valid result."));

	// Held and released late: nothing arrives before the release.
	Delegated.Reset();
	Cloud.HoldCalls("Epic", "QueryUserPrivilege");
	EXPECT_TRUE(User->RetrievePrivileges(Answer, EUserPrivileges::CanUseCrossPlay, Record));
	// An unheld query is answered within one frame, so five silent frames show that the hold
	// works. Answer still carries the failure from the step before, which is why the delegate's
	// array is checked here.
	Simulation.RunFrames(5);
	EXPECT_TRUE(Delegated.IsEmpty());
	Cloud.StopHolding();
	EXPECT_EQ(Cloud.ReleaseHeldCalls(), 1);
	Simulation.RunFrames(1);
	EXPECT_EQ(Delegated, TArray<uint32>{0x04u});

	// Completed inside the call.
	Delegated.Reset();
	Cloud.SetCallTiming("Epic", EOnlineCallTiming::InCall);
	EXPECT_TRUE(User->RetrievePrivileges(Answer, EUserPrivileges::CanUseUserGeneratedContent, Record));
	// No frame is run in this case: both outputs are already filled when the call returns.
	EXPECT_EQ(Delegated, TArray<uint32>{0u});
	EXPECT_EQ(Answer, TOptional<EPrivilegeResults>(EPrivilegeResults::NoFailures));
}

// Queries refer to a user that can be destroyed while they are under way. The test destroys it
// with five queries open and then lets the answers come in; none may reach the caller's delegate.
TEST_F(PrivilegeScenario, AnAnswerAfterTheUserIsGoneIsDropped)
{
	// A user of its own, kept only by the test, with alice's account on its primary link.
	const FAccountId Alice = SignInAlice();
	ULocalUserInfoPrivate* Detached = Host().MakeDetachedLocalUser();
	// Gives the detached user an account without a login of its own, which is enough for its
	// queries to be sent to Epic.
	Cast<UOnlineUserBackendLinkPrivate>(Detached->GetPlatformBackend())->SetAccountId(Alice);
	bool bDelegated = false;
	Cloud.HoldCalls("Epic", "QueryUserPrivilege");
	Detached->UpdatePrivileges();
	ASSERT_EQ(Cloud.NumHeldCalls("Epic", "QueryUserPrivilege"), 4);
	TOptional<EPrivilegeResults> Unused;
	Detached->RetrievePrivileges(Unused, EUserPrivileges::CanPlay, FOnLocalUserPrivilegeRetrieved::CreateLambda([&bDelegated](EPrivilegeResults) { bDelegated = true; }));

	// The user has to be gone before the answers are let through, hence the release and a frame
	// ahead of StopHolding. In the opposite order the answers would find a living user and the
	// test would prove nothing.
	Host().ReleaseKept();
	Simulation.RunFrames(1);
	Cloud.StopHolding();
	// Four queries from UpdatePrivileges and one from RetrievePrivileges.
	EXPECT_EQ(Cloud.ReleaseHeldCalls(), 5);
	Simulation.RunFrames(1);
	EXPECT_FALSE(bDelegated);
}

TEST_F(PrivilegeScenario, GetPrivilegeResultRefusesPrivilegesItDoesNotCache)
{
	SignInAlice();
	// The last value matches none of the privileges used here and is reached by a cast, so numbers
	// outside the supported set are covered as well as named privileges.
	for (EUserPrivileges Privilege : {EUserPrivileges::CanPlay, EUserPrivileges::CanCommunicateViaVoiceOnline, static_cast<EUserPrivileges>(9)})
	{
		SCOPED_TRACE(static_cast<int32>(Privilege));
		// Cleared on each pass; otherwise the error logged for the first privilege would satisfy
		// the check for the others.
		Log.Clear();
		EXPECT_FALSE(Cached(User, Privilege).IsSet());
		EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error,
			"GetPrivelegeResult Only supports checking for CanPlayOnline, CanCrossPlay, CanCommunicateViaTextOnline, and CanUseUserGeneratedContent as the other options are irrelevant."));
	}
}

// Goes through the checks in the order in which they take precedence: connection, login,
// privileges interface, and finally the answer of the services. The first two are settled without
// a query.
TEST_F(PrivilegeScenario, BackendPrivilegeFollowsConnectionLoginAndTheServicesAnswer)
{
	auto Fetch = [this](const char* Provider, ECommonUserPrivilege Privilege)
	{
		// The probe is a temporary that is read at once, so a set result means the future was
		// ready when the call returned. A query still under way would come back unset.
		return FFutureProbe(User->FetchPrivilegeResultForBackend(Backend(Provider), Privilege)).Get();
	};
	// Not connected wins over not logged in.
	Cloud.SetConnectionStatus("Steam", EOnlineServicesConnectionStatus::NotConnected);
	// Gives the backend a frame to take over the new connection status.
	Simulation.RunFrames(1);
	EXPECT_EQ(Fetch("Steam", ECommonUserPrivilege::CanPlay), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::NetworkConnectionUnavailable));
	EXPECT_EQ(Fetch("Epic", ECommonUserPrivilege::CanPlay), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::UserNotLoggedIn));

	SignInAlice();
	Cloud.ClearCallLog();
	// Kept in a variable, unlike in Fetch, because this answer needs a frame and has to be read
	// before and after it.
	FFutureProbe CrossPlay(User->FetchPrivilegeResultForBackend(Backend("Epic"), ECommonUserPrivilege::CanUseCrossPlay));
	EXPECT_FALSE(CrossPlay.Get().IsSet());
	Simulation.RunFrames(1);
	EXPECT_EQ(CrossPlay.Get(), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::AgeRestricted));
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 1);

	Cloud.FailCalls("Epic", "QueryUserPrivilege", Errors::RequestFailure(), 1);
	FFutureProbe Failed(User->FetchPrivilegeResultForBackend(Backend("Epic"), ECommonUserPrivilege::CanPlay));
	Simulation.RunFrames(1);
	// The failed request alone decides this result; alice has no restriction set for CanPlay.
	EXPECT_EQ(Failed.Get(), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::PlatformFailure));

	Cloud.SetInterfaces("Epic", EOnlineInterfaces::All & ~EOnlineInterfaces::Privileges);
	// Without the interface nothing can be asked and the privilege counts as granted, even though
	// alice is age restricted for cross-play.
	EXPECT_EQ(Fetch("Epic", ECommonUserPrivilege::CanUseCrossPlay), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::Available));
}

// These checks answer through an out parameter, so it is set to PCR_InvalidResult at the start and
// before the later checks to show that they really write it. Cross-play follows the title file,
// and the others report the privilege as held.
TEST_F(PrivilegeScenario, BlueprintChecksReadOnlyTheTitleFileSwitch)
{
	EPrivilegeCheckResult Result = EPrivilegeCheckResult::PCR_InvalidResult;
	User->UserCanCrossPlay(Result);
	EXPECT_EQ(Result, EPrivilegeCheckResult::PCR_HasPrivilege);

	// In place before the sign-in, after which the switch reads as set.
	Cloud.SetTitleFile("Epic", "GlobalConfig.ini", FString("[Crossplay]\nbDisableCrossplay=true\n"));
	SignInAlice();
	ASSERT_TRUE(User->IsCrossplayDisabledByTitleFile());
	User->UserCanCrossPlay(Result);
	EXPECT_EQ(Result, EPrivilegeCheckResult::PCR_NoPrivilege);

	// Text chat is cached as failed, yet these checks do not read the caches.
	for (auto Check : {&ULocalUserInfo::UserCanSeeUGC, &ULocalUserInfo::UserHasNoTextCommunicationRestrictions})
	{
		Result = EPrivilegeCheckResult::PCR_InvalidResult;
		(User->*Check)(Result);
		EXPECT_EQ(Result, EPrivilegeCheckResult::PCR_HasPrivilege);
	}
	Result = EPrivilegeCheckResult::PCR_InvalidResult;
	User->UserHasPrivilegeGeneric(EUserPrivileges::CanCommunicateViaTextOnline, Result);
	EXPECT_EQ(Result, EPrivilegeCheckResult::PCR_HasPrivilege);
}

// Privilege observers ------------------------------------------------------------------------

// Exposes the observer's handlers to tests that answer by hand.
class UTestPrivilegeObserver : public UOnlinePrivilegeObserver
{
	DECLARE_UCLASS(UTestPrivilegeObserver, UOnlinePrivilegeObserver)
public:
	using UOnlinePrivilegeObserver::OnBackendConnectionStateChanged;
	using UOnlinePrivilegeObserver::OnPrivilegeQueryDone;
};

IMPLEMENT_UCLASS(UTestPrivilegeObserver, "/Script/OnlineIntegrationTests", CLASS_None)
{
}

namespace
{
	// One expected row of an observer's failed checks. Rows are compared by position, so a test
	// lists them in the observer's order, grouped by backend.
	struct FCheck
	{
		const char* Provider;
		ECommonUserPrivilege Privilege;
		ECommonUserPrivilegeResult Result;
		const char* Text;
	};

	// Compares the whole list and then the availability derived from it: available exactly when
	// nothing has failed. A fatal assertion in here leaves this helper but not the calling test,
	// which carries on with its next line.
	void ExpectChecks(const UOnlinePrivilegeObserver* Observer, std::initializer_list<FCheck> Expected)
	{
		const TArray<TObjectPtr<UFailedPrivilegeCheckResult>>& Checks = Observer->GetFailedPrivilegeChecks();
		ASSERT_EQ(Checks.Num(), static_cast<int32>(Expected.size()));
		int32 Index = 0;
		for (const FCheck& Want : Expected)
		{
			SCOPED_TRACE(Index);
			const UFailedPrivilegeCheckResult* Check = Checks[Index++].Get();
			ASSERT_TRUE(IsValid(Check));
			// The observer is the outer of its checks, so they belong to it and not to the user or
			// the session definition.
			EXPECT_EQ(Check->GetOuter(), Observer);
			ASSERT_NE(Check->Backend, nullptr);
			EXPECT_EQ(Check->Backend->GetServiceProviderName(), FName(Want.Provider));
			EXPECT_EQ(Check->Privilege, Want.Privilege);
			EXPECT_EQ(Check->Result, Want.Result);
			// FString's == ignores case, so the case-sensitive comparison is asked for explicitly;
			// the texts are shown to players as they stand.
			EXPECT_TRUE(Check->FailureDescription.ToString().Equals(FString(Want.Text), ESearchCase::CaseSensitive)) << *Check->FailureDescription.ToString();
		}
		EXPECT_EQ(Observer->IsAvailable(), Expected.size() == 0);
	}

	// Default texts, expected where a required privilege brings no description of its own for the
	// result.
	const char* const NotLoggedIn = "The user must login";
	const char* const NoNetwork = "A network connection is required";
}

// A game whose "Versus" sessions need cross-play (with a text of its own for age-restricted
// players) and online play on Epic, online play on Steam, and something on Xbox, which the game
// has no backend for; "Solo" sessions need nothing.
class PrivilegeObserverScenario : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		AddAccount("Epic", "alice", 0).Privilege(EUserPrivileges::CanUseCrossPlay, EPrivilegeResults::AgeRestrictionFailure);
		AddAccount("Steam", "alice", 0);
		// The order of the definitions here fixes the indices used throughout: 0 is Versus and 1
		// is Solo.
		Game.WriteFile("Config/DefaultEngine.ini", FBackendConfig::ForProviders({"Epic", "Steam"}).ToString() +
			"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n"
			"+SessionDefinitions=/Game/Sessions/Versus.Versus\n"
			"+SessionDefinitions=/Game/Sessions/Solo.Solo\n");
		// Epic's two entries are kept apart on purpose, with Xbox and Steam between them. An
		// observer that grouped nothing would list Steam before Epic's second privilege.
		Game.WriteFile("Content/Sessions/Versus.asset",
			"Class=/Script/OnlineIntegration.SessionDefinition\n"
			"+RequiredPrivileges=(BackendName=Epic,Privilege=CanUseCrossPlay,FailureReasonDescriptions=((AgeRestricted,\"Too young for cross-play\")))\n"
			"+RequiredPrivileges=(BackendName=Xbox,Privilege=CanPlayOnline)\n"
			"+RequiredPrivileges=(BackendName=Steam,Privilege=CanPlayOnline)\n"
			"+RequiredPrivileges=(BackendName=Epic,Privilege=CanPlayOnline)\n");
		Game.WriteFile("Content/Sessions/Solo.asset", "Class=/Script/OnlineIntegration.SessionDefinition\n");
		FGameProcessParams Params;
		Params.GameFolder = Game.GetPath();
		StartProcess(Params).Enter();
		User = Host().InitializeUser(0, 0);
		ASSERT_NE(User, nullptr);
		// Fatal, because the two lines below index into the array.
		ASSERT_EQ(User->TrackedSessionDefinitions.Num(), 2);
		Versus = User->TrackedSessionDefinitions[0].PrivilegeObserver.Get();
		Solo = User->TrackedSessionDefinitions[1].PrivilegeObserver.Get();
	}

	USessionDefinition* Definition(int32 Index) const { return State()->GetSessionDefinitions()[Index].Get(); }

	// An observer of the test's own, made as the user subsystem makes them.
	UTestPrivilegeObserver* MakeObserver(int32 DefinitionIndex)
	{
		// The user is the outer, and Keep holds the observer until ReleaseKept, which lets a test
		// decide when it goes away.
		UTestPrivilegeObserver* Observer = Host().Keep(NewObject<UTestPrivilegeObserver>(User));
		// Initialize sends the first round of queries itself. With nobody signed in they fail
		// inside the call, so the new observer already has its checks; with calls held it starts
		// with an empty list.
		Observer->Initialize(User, Definition(DefinitionIndex));
		return Observer;
	}

	FScopedTempDirectory Game;
	ULocalUserInfoPrivate* User = nullptr;
	UOnlinePrivilegeObserver* Versus = nullptr;
	UOnlinePrivilegeObserver* Solo = nullptr;
};

// Follows the list from three failures down to none as logins arrive. It also fixes how the list
// is rebuilt: by position, with existing objects rewritten, so a view bound to an entry may find a
// different privilege in it later.
TEST_F(PrivilegeObserverScenario, ObserversFollowTheUsersLoginsAndReuseTheirChecks)
{
	EXPECT_EQ(User->GetPrivilegeObserverForSession(Definition(0)), Versus);
	EXPECT_EQ(User->GetPrivilegeObserverForSession(Definition(1)), Solo);
	EXPECT_EQ(User->GetPrivilegeObserverForSession(nullptr), nullptr);
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Warning, "Session definition required privilege using invalid backend 'Xbox'"));

	// Nobody is signed in yet: every required privilege fails at once, backend by backend.
	TArray<FName> Keys;
	for (const auto& Pair : Versus->GetRequiredPrivilegesPerBackend())
	{
		Keys.Add(Pair.Key->GetServiceProviderName());
	}
	// Xbox has no key, and Epic comes first because the definition names it first.
	EXPECT_EQ(Keys, (TArray<FName>{FName("Epic"), FName("Steam")}));
	ExpectChecks(Versus, {
		{"Epic", ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::UserNotLoggedIn, NotLoggedIn},
		{"Epic", ECommonUserPrivilege::CanPlayOnline, ECommonUserPrivilegeResult::UserNotLoggedIn, NotLoggedIn},
		{"Steam", ECommonUserPrivilege::CanPlayOnline, ECommonUserPrivilegeResult::UserNotLoggedIn, NotLoggedIn},
	});
	ExpectChecks(Solo, {});
	// A copy of the pointers, not a reference: the observer changes its own array later, and the
	// tests below compare object identity with this state.
	const TArray<TObjectPtr<UFailedPrivilegeCheckResult>> Before = Versus->GetFailedPrivilegeChecks();
	FFieldNotificationProbe FirstProbe(Before[0].Get());
	FFieldNotificationProbe SecondProbe(Before[1].Get());

	Cloud.ClearCallLog();
	Host().SignIn(0, "Epic");
	Simulation.RunFrames(2);
	ExpectChecks(Versus, {
		{"Epic", ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::AgeRestricted, "Too young for cross-play"},
		{"Steam", ECommonUserPrivilege::CanPlayOnline, ECommonUserPrivilegeResult::UserNotLoggedIn, NotLoggedIn},
	});
	// The objects are reused by position; only what changed notifies.
	EXPECT_EQ(Versus->GetFailedPrivilegeChecks()[0], Before[0]);
	EXPECT_EQ(Versus->GetFailedPrivilegeChecks()[1], Before[1]);
	// Position 0 stays Epic cross-play and goes from UserNotLoggedIn to AgeRestricted, so Result
	// notifies and Backend doesn't.
	EXPECT_EQ(FirstProbe.Count("Result"), 1);
	EXPECT_EQ(FirstProbe.Count("Backend"), 0);
	// Position 1 held Epic online play, which now passes, and Steam online play moves up into it.
	// The backend changes while the privilege is CanPlayOnline both before and after.
	EXPECT_EQ(SecondProbe.Count("Backend"), 1);
	EXPECT_EQ(SecondProbe.Count("Privilege"), 0);
	// Solo's observer asks nothing; the user's own caches ask three privileges.
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 3 + 2);

	Host().SignIn(0, "Steam");
	Simulation.RunFrames(2);
	ExpectChecks(Versus, {
		{"Epic", ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::AgeRestricted, "Too young for cross-play"},
	});
	EXPECT_EQ(Versus->GetFailedPrivilegeChecks()[0], Before[0]);

	// An age restriction lifted on the platform shows after the next login report.
	Cloud.FindAccount("Epic", "alice").Privilege(EUserPrivileges::CanUseCrossPlay, EPrivilegeResults::NoFailures);
	FFieldNotificationProbe ObserverProbe(Versus);
	Host().SignOut(0, "Epic");
	Host().SignIn(0, "Epic");
	Simulation.RunFrames(2);
	ExpectChecks(Versus, {});
	// Availability was false up to here and turns true once; the sign-out in between adds no
	// notification, as it leaves the value false.
	EXPECT_EQ(ObserverProbe.Count("bIsAvailable"), 1);
	EXPECT_TRUE(Versus->IsAvailable());
}

// An observer queries again when a backend it watches changes its connection and when the
// application is reactivated. A connection change touches that backend's privileges and leaves the
// other backend's results alone.
TEST_F(PrivilegeObserverScenario, ConnectionChangesOfWatchedBackendsAndReactivationQueryAgain)
{
	Host().SignIn(0, "Epic");
	Host().SignIn(0, "Steam");
	Simulation.RunFrames(2);
	ExpectChecks(Versus, {
		{"Epic", ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::AgeRestricted, "Too young for cross-play"},
	});

	// Not connected answers at once, logged in or not.
	Cloud.SetConnectionStatus("Steam", EOnlineServicesConnectionStatus::NotConnected);
	Simulation.RunFrames(1);
	ExpectChecks(Versus, {
		{"Epic", ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::AgeRestricted, "Too young for cross-play"},
		{"Steam", ECommonUserPrivilege::CanPlayOnline, ECommonUserPrivilegeResult::NetworkConnectionUnavailable, NoNetwork},
	});

	Cloud.SetConnectionStatus("Steam", EOnlineServicesConnectionStatus::Connected);
	// Two frames, where losing the connection took one: the status has to arrive first, and then
	// the query it starts has to be answered.
	Simulation.RunFrames(2);
	ExpectChecks(Versus, {
		{"Epic", ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::AgeRestricted, "Too young for cross-play"},
	});

	// Epic is named by two required privileges, so each change asks both of them twice.
	Cloud.ClearCallLog();
	Cloud.SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::NotConnected);
	Cloud.SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::Connected);
	Simulation.RunFrames(2);
	// Two changes times the two privileges required on Epic, with no frame run between the
	// changes.
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 4);
	EXPECT_EQ(Cloud.CountCalls("Steam", "QueryUserPrivilege"), 0);

	// Reactivation asks every watched backend again (and the user refreshes its own caches).
	Cloud.FindAccount("Epic", "alice").Privilege(EUserPrivileges::CanUseCrossPlay, EPrivilegeResults::GenericFailure);
	Cloud.ClearCallLog();
	FCoreDelegates::ApplicationHasReactivatedDelegate->Broadcast();
	Simulation.RunFrames(2);
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 2 + 3);
	EXPECT_EQ(Cloud.CountCalls("Steam", "QueryUserPrivilege"), 1);
	// GenericFailure becomes PlatformFailure with a default text, since the definition's own
	// description covers AgeRestricted and no other result.
	ExpectChecks(Versus, {
		{"Epic", ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::PlatformFailure, "Not allowed"},
	});
}

// Separates "nothing answered yet" from "some answers missing". The first leaves the list empty
// and the observer available; after the first answer, each privilege still open is listed as
// Unknown and makes it unavailable.
TEST_F(PrivilegeObserverScenario, UnansweredPrivilegesCountAsFailedOnceAnyAnswerArrives)
{
	// Signed in before the hold starts, so the user's own queries are finished and the new
	// observer's are held back.
	Host().SignIn(0, "Epic");
	Host().SignIn(0, "Steam");
	Simulation.RunFrames(2);
	Cloud.HoldCalls("Epic", "QueryUserPrivilege");
	Cloud.HoldCalls("Steam", "QueryUserPrivilege");
	UTestPrivilegeObserver* Observer = MakeObserver(0);
	ExpectChecks(Observer, {});

	// Delivered by hand while the real queries are still held. The answer grants its privilege, so
	// the two rows that follow come from the unanswered ones.
	Observer->OnPrivilegeQueryDone(Backend("Epic"), ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::Available);
	ExpectChecks(Observer, {
		{"Epic", ECommonUserPrivilege::CanPlayOnline, ECommonUserPrivilegeResult::Unknown, "Unknown if the user is allowed"},
		{"Steam", ECommonUserPrivilege::CanPlayOnline, ECommonUserPrivilegeResult::Unknown, "Unknown if the user is allowed"},
	});

	// A notification from something that is not a backend is refused.
	Observer->OnBackendConnectionStateChanged(User, UOnlineIntegrationBackend::FFieldNotificationClassDescriptor::ConnectionStatus);
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Warning, "Received connection state change for non-backend object"));

	// The held answers arrive after the observer is gone and are dropped.
	Host().ReleaseKept();
	Simulation.RunFrames(1);
	Cloud.StopHolding();
	// The exact number doesn't matter, but with no held call the late answers would not be
	// exercised at all.
	EXPECT_GT(Cloud.ReleaseHeldCalls(), 0);
	Simulation.RunFrames(1);
}

// Changing a check notifies its listeners while the observer is still going through its list, and
// a listener may start a query that is answered on the spot. The nested answer then rebuilds the
// same list, and the outer pass must not put older state over it.
TEST_F(PrivilegeObserverScenario, AnAnswerFromInsideANotificationLeavesTheLatestState)
{
	UTestPrivilegeObserver* Observer = MakeObserver(0);
	ASSERT_EQ(Observer->GetFailedPrivilegeChecks().Num(), 3);
	// When the first check changes, its listener re-asks Steam, which is not connected and so
	// answers inside the call, in the middle of the observer's walk.
	Cloud.SetConnectionStatus("Steam", EOnlineServicesConnectionStatus::NotConnected);
	Simulation.RunFrames(1);
	// Leaves AgeRestricted in the first check and Steam's missing connection in the second, so the
	// answer given below is a real change of the first.
	Host().SignIn(0, "Epic");
	Simulation.RunFrames(2);
	int32 Broadcasts = 0;
	// The listener sits on the check object, which is reused by position, so it stays attached
	// through the rebuild.
	Observer->GetFailedPrivilegeChecks()[0]->AddFieldValueChangedDelegate(UFailedPrivilegeCheckResult::FFieldNotificationClassDescriptor::Result,
		INotifyFieldValueChanged::FFieldValueChangedDelegate::CreateLambda([&](UObject*, UE::FieldNotification::FFieldId)
		{
			++Broadcasts;
			Observer->QueryAllPrivilegesForBackend(Backend("Steam"));
		}));

	// Goes from AgeRestricted to AccountUseRestricted, which sets off the listener and with it the
	// nested Steam answer before this call returns.
	Observer->OnPrivilegeQueryDone(Backend("Epic"), ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::AccountUseRestricted);
	ExpectChecks(Observer, {
		{"Epic", ECommonUserPrivilege::CanUseCrossPlay, ECommonUserPrivilegeResult::AccountUseRestricted, "This account is not allowed"},
		{"Steam", ECommonUserPrivilege::CanPlayOnline, ECommonUserPrivilegeResult::NetworkConnectionUnavailable, NoNetwork},
	});
	// The nested pass finds the first check already at AccountUseRestricted and doesn't notify
	// again. A second notification would query Steam once more and could repeat without end.
	EXPECT_EQ(Broadcasts, 1);
}
