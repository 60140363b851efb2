/*
 * Runs a local user's privilege queries against the in-memory cloud and checks what is cached,
 * logged and handed to callers. Signing in, reactivating the application and UpdatePrivileges
 * refresh the user's caches, while RetrievePrivileges and FetchPrivilegeResultForBackend pass an
 * answer to one caller. Unless a test changes the call timing, answers arrive only when simulation
 * frames run, so tests start a query, run frames and then look. Clearing the call log or the
 * captured log first ties a count or a line to the step under test.
 */
#include "LocalUserTestSupport.h"

#include "Misc/CoreDelegates.h"

using namespace UE::Online;

namespace
{
	const FName LogCommonUserName("LogCommonUser");
	const FString SucceededLine("QueryUserPrivilege succeded. Privilege Enum Nr:%d");

	EPrivilegeResults Flags(uint32 Value)
	{
		return static_cast<EPrivilegeResults>(Value);
	}

	// Reads one cached privilege as raw flags, or unset when the user refuses the read. Out starts
	// at 0xDEAD so that a refused read that still wrote to it would be noticed.
	TOptional<uint32> Cached(const ULocalUserInfo* User, EUserPrivileges Privilege)
	{
		EPrivilegeResults Out = Flags(0xDEAD);
		if (!User->GetPrivilegeResult(Out, Privilege))
		{
			EXPECT_EQ(static_cast<uint32>(Out), 0xDEADu) << "a refused read leaves the out value alone";
			return TOptional<uint32>();
		}
		return static_cast<uint32>(Out);
	}

	// What a future held when it became ready (unset while it is not).
	struct FFutureProbe
	{
		// The continuation holds its own reference to State, so it can still write after the probe
		// is destroyed, as happens with the temporary probe in a Fetch lambda below.
		explicit FFutureProbe(TFuture<ECommonUserPrivilegeResult> Future)
		{
			Future.Next([State = State](ECommonUserPrivilegeResult Result) { *State = Result; });
		}
		TOptional<ECommonUserPrivilegeResult> Get() const { return *State; }
		std::shared_ptr<TOptional<ECommonUserPrivilegeResult>> State = std::make_shared<TOptional<ECommonUserPrivilegeResult>>();
	};
}

// A process with Epic (the platform) and Steam, and local user 0; "alice" is age restricted for
// cross-play and has a platform failure for text chat on Epic.
class PrivilegeScenario : public FLocalUserTest
{
protected:
	void SetUp() override
	{
		StartWithBackends({"Epic", "Steam"});
		Cloud.AddAccount("Epic", "alice")
			.Privilege(EUserPrivileges::CanUseCrossPlay, EPrivilegeResults::AgeRestrictionFailure)
			.Privilege(EUserPrivileges::CanCommunicateViaTextOnline, EPrivilegeResults::GenericFailure)
			.Privilege(EUserPrivileges::CanPlayOnline, EPrivilegeResults::AccountTypeFailure | EPrivilegeResults::NetworkConnectionUnavailable);
		User = MakeLocalUser();
		ASSERT_NE(User, nullptr);
	}

	// Signs alice in and runs two frames, so that the privilege queries started by the login are
	// answered before the caller goes on.
	FAccountId SignInAlice()
	{
		const FAccountId Alice = Login("Epic", "alice");
		Simulation.RunFrames(2);
		return Alice;
	}

	ULocalUserInfoPrivate* User = nullptr;
};

TEST_F(PrivilegeScenario, LoginFillsThreeCachesAndUpdatePrivilegesTheFourth)
{
	// Before any answer nothing is cached.
	EXPECT_FALSE(Cached(User, EUserPrivileges::CanCommunicateViaTextOnline).IsSet());
	// Drops calls made during set-up, so the three found below come from the login.
	Cloud.ClearCallLog();

	SignInAlice();
	const TArray<FOnlineCallRecord> Calls = Cloud.FindCalls("Epic", "QueryUserPrivilege");
	ASSERT_EQ(Calls.Num(), 3);
	EXPECT_TRUE(Calls[0].Params.EndsWith("Privilege=CanUseUserGeneratedContent"));
	EXPECT_TRUE(Calls[1].Params.EndsWith("Privilege=CanCommunicateViaTextOnline"));
	EXPECT_TRUE(Calls[2].Params.EndsWith("Privilege=CanUseCrossPlay"));
	EXPECT_EQ(Cached(User, EUserPrivileges::CanUseUserGeneratedContent), TOptional<uint32>(0u));
	// Flags are compared by value: AgeRestrictionFailure is 0x04, and the text chat answer below,
	// GenericFailure, is 0x100.
	EXPECT_EQ(Cached(User, EUserPrivileges::CanUseCrossPlay), TOptional<uint32>(0x04u));
	EXPECT_EQ(Cached(User, EUserPrivileges::CanCommunicateViaTextOnline), TOptional<uint32>(0x100u));
	// The login does not ask for CanPlayOnline, so it stays unset until UpdatePrivileges.
	EXPECT_FALSE(Cached(User, EUserPrivileges::CanPlayOnline).IsSet());
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, FString::Printf(*SucceededLine, 5)));

	Cloud.ClearCallLog();
	Log.Clear();
	// The old time is read before a frame runs, so the new one can be strictly later.
	const double Before = *ULocalUserInfo::sLastPrivilegeUpdateTime;
	Simulation.RunFrames(1);
	User->UpdatePrivileges();
	Simulation.RunFrames(2);
	EXPECT_GT(*ULocalUserInfo::sLastPrivilegeUpdateTime, Before);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "Polling Privileges in Update UGC Privileges"));
	const TArray<FOnlineCallRecord> Update = Cloud.FindCalls("Epic", "QueryUserPrivilege");
	// The order differs from the login's: cross-play is now asked before text chat, and
	// CanPlayOnline comes last.
	ASSERT_EQ(Update.Num(), 4);
	EXPECT_TRUE(Update[0].Params.EndsWith("Privilege=CanUseUserGeneratedContent"));
	EXPECT_TRUE(Update[1].Params.EndsWith("Privilege=CanUseCrossPlay"));
	EXPECT_TRUE(Update[2].Params.EndsWith("Privilege=CanCommunicateViaTextOnline"));
	EXPECT_TRUE(Update[3].Params.EndsWith("Privilege=CanPlayOnline"));
	// Two failures are kept together: AccountTypeFailure 0x08 and NetworkConnectionUnavailable
	// 0x400 give 0x408.
	EXPECT_EQ(Cached(User, EUserPrivileges::CanPlayOnline), TOptional<uint32>(0x408u));

	// A logout does not clear the caches.
	Logout("Epic", User->GetPlatformBackend()->GetAccountId());
	Simulation.RunFrames(2);
	EXPECT_EQ(Cached(User, EUserPrivileges::CanPlayOnline), TOptional<uint32>(0x408u));
}

TEST_F(PrivilegeScenario, ReactivationRefreshesTheThreeCaches)
{
	SignInAlice();
	// The sign-in cached 0x04 for cross-play, so the 0 expected below can come only from a new
	// query.
	Cloud.FindAccount("Epic", "alice").Privilege(EUserPrivileges::CanUseCrossPlay, EPrivilegeResults::NoFailures);
	Cloud.ClearCallLog();

	FCoreDelegates::ApplicationHasReactivatedDelegate->Broadcast();
	Simulation.RunFrames(2);

	// Three calls, not four: a reactivation asks for fewer privileges than UpdatePrivileges does.
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 3);
	EXPECT_EQ(Cached(User, EUserPrivileges::CanUseCrossPlay), TOptional<uint32>(0u));
}

TEST_F(PrivilegeScenario, RetrieveAnswersWithoutQueryingWhenItCannotAsk)
{
	TOptional<EPrivilegeResults> Answer;
	TArray<uint32> Delegated;
	auto Record = FOnLocalUserPrivilegeRetrieved::CreateLambda([&Delegated](EPrivilegeResults Result) { Delegated.Add(static_cast<uint32>(Result)); });
	Cloud.ClearCallLog();

	// Not signed in: the link's id belongs to no services, so the user counts as offline.
	EXPECT_TRUE(User->RetrievePrivileges(Answer, EUserPrivileges::CanPlayOnline, Record));
	// The delegate has already run inside the call with NetworkConnectionUnavailable, 0x400. The
	// return value is true although the optional answer stays unset.
	EXPECT_EQ(Delegated, TArray<uint32>{0x400u});
	EXPECT_FALSE(Answer.IsSet());

	// Signed in, but the services have no privileges interface.
	SignInAlice();
	// Masking out one bit leaves the other interfaces on. It is done after the sign-in, whose own
	// queries are then cleared from the log.
	Cloud.SetInterfaces("Epic", EOnlineInterfaces::All & ~EOnlineInterfaces::Privileges);
	Cloud.ClearCallLog();
	Delegated.Reset();
	// With nobody to ask, the delegate gets 0, no failures, and the return value is false.
	EXPECT_FALSE(User->RetrievePrivileges(Answer, EUserPrivileges::CanPlayOnline, Record));
	EXPECT_EQ(Delegated, TArray<uint32>{0u});
	EXPECT_FALSE(Answer.IsSet());
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 0);

	// Without a valid online user.
	Log.Clear();
	Delegated.Reset();
	// Unlike the case above, a user info marked as garbage gives false without running the
	// delegate, leaving only a warning.
	User->GetOnlineUserInfo()->MarkAsGarbage();
	EXPECT_FALSE(User->RetrievePrivileges(Answer, EUserPrivileges::CanPlayOnline, Record));
	EXPECT_TRUE(Delegated.IsEmpty());
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "RetrievePrivileges: OnlineUserInfo was invalid."));
}

TEST_F(PrivilegeScenario, FailedHeldAndInCallQueriesAnswerThroughTheSamePath)
{
	SignInAlice();
	// RetrievePrivileges fills this in when the answer comes, frames after the call returned, so
	// it has to outlive the query.
	TOptional<EPrivilegeResults> Answer;
	TArray<uint32> Delegated;
	auto Record = FOnLocalUserPrivilegeRetrieved::CreateLambda([&Delegated](EPrivilegeResults Result) { Delegated.Add(static_cast<uint32>(Result)); });

	// Only the next query fails. Its error reaches the caller as GenericFailure, 0x100, through
	// both the optional and the delegate.
	Cloud.FailCalls("Epic", "QueryUserPrivilege", Errors::RequestFailure(), 1);
	Log.Clear();
	EXPECT_TRUE(User->RetrievePrivileges(Answer, EUserPrivileges::CanUseCrossPlay, Record));
	Simulation.RunFrames(1);
	EXPECT_EQ(Answer, TOptional<EPrivilegeResults>(EPrivilegeResults::GenericFailure));
	EXPECT_EQ(Delegated, TArray<uint32>{0x100u});
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "QueryUserPrivilege did not return a valid result."));

	// Held and released late: nothing arrives before the release.
	Delegated.Reset();
	Cloud.HoldCalls("Epic", "QueryUserPrivilege");
	EXPECT_TRUE(User->RetrievePrivileges(Answer, EUserPrivileges::CanUseCrossPlay, Record));
	// Five frames would be ample for a normal answer, so the empty list shows that the hold works.
	Simulation.RunFrames(5);
	EXPECT_TRUE(Delegated.IsEmpty());
	Cloud.StopHolding();
	EXPECT_EQ(Cloud.ReleaseHeldCalls(), 1);
	Simulation.RunFrames(1);
	// The late answer is the account's real one, AgeRestrictionFailure, 0x04.
	EXPECT_EQ(Delegated, TArray<uint32>{0x04u});

	// Completed inside the call.
	Delegated.Reset();
	// With this timing the answer is there before RetrievePrivileges returns, so no frame is run
	// before the checks.
	Cloud.SetCallTiming("Epic", EOnlineCallTiming::InCall);
	EXPECT_TRUE(User->RetrievePrivileges(Answer, EUserPrivileges::CanUseUserGeneratedContent, Record));
	EXPECT_EQ(Delegated, TArray<uint32>{0u});
	EXPECT_EQ(Answer, TOptional<EPrivilegeResults>(EPrivilegeResults::NoFailures));
}

TEST_F(PrivilegeScenario, AnAnswerAfterTheUserIsGoneIsDropped)
{
	// A user of its own, kept only by the test, with alice's account on its primary link.
	const FAccountId Alice = SignInAlice();
	ULocalUserInfoPrivate* Detached = MakeDetachedLocalUser();
	// Setting the account directly lets this user's queries go out for alice without a second
	// login.
	Cast<UOnlineUserBackendLinkPrivate>(Detached->GetPlatformBackend())->SetAccountId(Alice);
	bool bDelegated = false;
	Cloud.HoldCalls("Epic", "QueryUserPrivilege");
	Detached->UpdatePrivileges();
	// UpdatePrivileges accounts for four held calls; the retrieve below adds the fifth that is
	// released later.
	ASSERT_EQ(Cloud.NumHeldCalls("Epic", "QueryUserPrivilege"), 4);
	TOptional<EPrivilegeResults> Unused;
	Detached->RetrievePrivileges(Unused, EUserPrivileges::CanPlay, FOnLocalUserPrivilegeRetrieved::CreateLambda([&bDelegated](EPrivilegeResults) { bDelegated = true; }));

	// Lets go of the user while its queries are still held, so the answers released below find
	// nobody to receive them. The captured flag and the optional are locals and are still alive
	// then.
	Kept.Reset();
	Simulation.RunFrames(1);
	Cloud.StopHolding();
	EXPECT_EQ(Cloud.ReleaseHeldCalls(), 5);
	Simulation.RunFrames(1);
	EXPECT_FALSE(bDelegated);
}

TEST_F(PrivilegeScenario, GetPrivilegeResultRefusesPrivilegesItDoesNotCache)
{
	SignInAlice();
	for (EUserPrivileges Privilege : {EUserPrivileges::CanPlay, EUserPrivileges::CanCommunicateViaVoiceOnline, static_cast<EUserPrivileges>(9)})
	{
		SCOPED_TRACE(static_cast<int32>(Privilege));
		// Cleared in each round, so an error logged for an earlier privilege cannot satisfy the
		// check for this one.
		Log.Clear();
		EXPECT_FALSE(Cached(User, Privilege).IsSet());
		EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error,
			"GetPrivelegeResult Only supports checking for CanPlayOnline, CanCrossPlay, CanCommunicateViaTextOnline, and CanUseUserGeneratedContent as the other options are irrelevant."));
	}
}

TEST_F(PrivilegeScenario, BackendPrivilegeFollowsConnectionLoginAndTheServicesAnswer)
{
	// Reads the future straight after the call without running a frame, so it gives a value only
	// when the result was ready at once.
	auto Fetch = [this](const char* Provider, ECommonUserPrivilege Privilege)
	{
		return FFutureProbe(User->FetchPrivilegeResultForBackend(Backend(Provider), Privilege)).Get();
	};
	// Not connected wins over not logged in.
	Cloud.SetConnectionStatus("Steam", EOnlineServicesConnectionStatus::NotConnected);
	// Gives the changed connection status a frame to reach the process.
	Simulation.RunFrames(1);
	EXPECT_EQ(Fetch("Steam", ECommonUserPrivilege::CanPlay), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::NetworkConnectionUnavailable));
	// Epic is still connected, so here the missing login decides.
	EXPECT_EQ(Fetch("Epic", ECommonUserPrivilege::CanPlay), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::UserNotLoggedIn));

	SignInAlice();
	Cloud.ClearCallLog();
	FFutureProbe CrossPlay(User->FetchPrivilegeResultForBackend(Backend("Epic"), ECommonUserPrivilege::CanUseCrossPlay));
	// Once alice is signed in the services are really asked, so the result is unset until a frame
	// runs. Her AgeRestrictionFailure then becomes AgeRestricted.
	EXPECT_FALSE(CrossPlay.Get().IsSet());
	Simulation.RunFrames(1);
	EXPECT_EQ(CrossPlay.Get(), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::AgeRestricted));
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserPrivilege"), 1);

	Cloud.FailCalls("Epic", "QueryUserPrivilege", Errors::RequestFailure(), 1);
	FFutureProbe Failed(User->FetchPrivilegeResultForBackend(Backend("Epic"), ECommonUserPrivilege::CanPlay));
	Simulation.RunFrames(1);
	// A query that fails outright is reported as PlatformFailure, not as a missing privilege.
	EXPECT_EQ(Failed.Get(), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::PlatformFailure));

	Cloud.SetInterfaces("Epic", EOnlineInterfaces::All & ~EOnlineInterfaces::Privileges);
	// Without a privileges interface the result is Available and ready at once, even though
	// alice's account restricts cross-play.
	EXPECT_EQ(Fetch("Epic", ECommonUserPrivilege::CanUseCrossPlay), TOptional<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::Available));
}

TEST_F(PrivilegeScenario, BlueprintChecksReadOnlyTheTitleFileSwitch)
{
	EPrivilegeCheckResult Result = EPrivilegeCheckResult::PCR_InvalidResult;
	User->UserCanCrossPlay(Result);
	EXPECT_EQ(Result, EPrivilegeCheckResult::PCR_HasPrivilege);

	// The file is in place before the sign-in, and the assertion below confirms that the switch
	// was read from it.
	Cloud.SetTitleFile("Epic", "GlobalConfig.ini", FString("[Crossplay]\nbDisableCrossplay=true\n"));
	SignInAlice();
	ASSERT_TRUE(User->IsCrossplayDisabledByTitleFile());
	User->UserCanCrossPlay(Result);
	EXPECT_EQ(Result, EPrivilegeCheckResult::PCR_NoPrivilege);

	// Text chat is cached as failed, yet these checks do not read the caches.
	for (auto Check : {&ULocalUserInfo::UserCanSeeUGC, &ULocalUserInfo::UserHasNoTextCommunicationRestrictions})
	{
		// Put back to the invalid value each time, so a result left by the previous check cannot
		// pass for this one.
		Result = EPrivilegeCheckResult::PCR_InvalidResult;
		(User->*Check)(Result);
		EXPECT_EQ(Result, EPrivilegeCheckResult::PCR_HasPrivilege);
	}
	Result = EPrivilegeCheckResult::PCR_InvalidResult;
	User->UserHasPrivilegeGeneric(EUserPrivileges::CanCommunicateViaTextOnline, Result);
	EXPECT_EQ(Result, EPrivilegeCheckResult::PCR_HasPrivilege);
}
