/*
 * Runs configured sign-in sequences against a simulated cloud and checks the calls they send, the
 * errors they keep and the events they raise. The fixture sets up two providers and their
 * accounts, starts a game whose config holds the test sequences, and records that game's gameplay
 * events. A test creates a sequence by section name, usually enqueues it on the user subsystem,
 * and runs simulated frames until the queue is idle. Cloud, event list and call log are shared by
 * the games a test starts, so results are filtered by process name or reset in between. Holding
 * calls in the cloud lets a test look at, cancel or destroy a sequence halfway through.
 */
#include "OnlineAuthenticationSequence.h"

#include "ChimewellSubsystem.h"
#include "CommonUserSubsystem.h"
#include "ControlFlowStatics.h"
#include "GameplayTagContainerViewModel.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"

#include <regex>
#include <string>
#include <vector>

using namespace UE::Online;

namespace
{
	// Each section is one sequence, found by its name, and each "+" line appends a step.
	// EpicLogout spells its type "logout" in lower case and must still be taken as a logout.
	// UnknownBackend starts with a provider the game has no backend for.
	const char* const Sequences =
		"[EpicSignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(AccountPortal))\n"
		"[EpicTwoTypes OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(AccountPortal,PersistentAuth))\n"
		"[WalkTypes OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(PersistentAuth,Logout,AccountPortal,Developer))\n"
		"[EpicLogout OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(AccountPortal,PersistentAuth,logout),bForgetAuth=true)\n"
		"[EpicLogoutKeepAuth OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Logout))\n"
		"[EpicPersistent OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(PersistentAuth))\n"
		"[BothSignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(ExternalAuth),ExternalAuthTokenServiceProvider=Steam,ExternalAuthTokenPayload=Epic)\n"
		"[TwoTokens OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(ExternalAuth),ExternalAuthTokenServiceProvider=Steam,ExternalAuthTokenPayload=Xbox)\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(ExternalAuth),ExternalAuthTokenServiceProvider=Steam,ExternalAuthTokenPayload=Epic)\n"
		"[UnknownBackend OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Null,LoginTypes=(AccountPortal))\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(AccountPortal))\n";

	// A login is matched by platform user and credential type: alice answers for user 0 and bob
	// for user 1, both through AccountPortal. The ExternalAuth line ties alice to alice_steam, so
	// a Steam token can sign in the Epic account.
	const char* const Accounts =
		"[Account Epic alice]\n"
		"DisplayName=Alice\n"
		"Credential=AccountPortal\n"
		"PlatformUser=0\n"
		"ExternalAuth=Steam:alice_steam\n"
		"[Account Steam alice_steam]\n"
		"DisplayName=alice_on_steam\n"
		"Credential=Developer\n"
		"PlatformUser=0\n"
		"[Account Epic bob]\n"
		"DisplayName=Bob\n"
		"Credential=AccountPortal\n"
		"PlatformUser=1\n";

	const FName Epic("Epic");
	const FName Steam("Steam");
	const FName LoginCall("Login");
	const FName LogoutCall("Logout");
	const FName TokenCall("QueryExternalAuthToken");

	struct FRecordedEvent
	{
		FString Tag;
		// Stays empty when the event's payload is not a string.
		FString Payload;
	};
}

class OnlineAuthenticationSequence : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		// The providers are added first, because the account text refers to them.
		Cloud.AddProvider(Epic);
		Cloud.AddProvider(Steam);
		ASSERT_TRUE(Cloud.ApplyConfigText(Accounts));
	}

	// Starts a game process with both backends and every test sequence, enters it and records its
	// failure events. A test that starts a second game leaves the first running beside it.
	void StartGame(const FString& Name = FString())
	{
		FGameProcessParams Params;
		Params.Name = Name;
		// The backend list comes first and the sequence sections are appended to the same Engine
		// config text.
		Params.ConfigTexts.Add({FString("Engine"), FBackendConfig::ForProviders({"Epic", "Steam"}).ToString() + Sequences});
		Game = &StartProcess(std::move(Params)).Enter();
		// Read back from the process because Name may be empty. It is the key that separates this
		// game's calls from those of earlier games in the shared call log.
		ProcessName = Game->GetName();
		UChimewellSubsystem* GameplayEvents = Game->GetSubsystem<UChimewellSubsystem>();
		ASSERT_NE(GameplayEvents, nullptr);
		// Games started earlier keep their own listener on the same list, so a test that starts
		// several resets Events before each one.
		GameplayEvents->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([this](const FGameplayEvent& Event)
		{
			FRecordedEvent& Recorded = Events.Emplace_GetRef();
			Recorded.Tag = Event.GameplayTag.GetTagName().ToString();
			if (Event.Payload.GetType() == EVariantTypes::String)
			{
				Recorded.Payload = Event.Payload.GetValue<FString>();
			}
		}));
	}

	// The game started last.
	UCommonUserSubsystem* Users() const { return Game->Users(); }

	UOnlineAuthenticationSequence* Create(const char* Name, int32 PlatformUser = 0, bool bSuppressErrors = false)
	{
		// A name without a config section still gives a sequence, one with no steps. The sequence
		// goes through the game's Keep, and tests go on reading it after the queue is done with
		// it.
		return Game->Keep(Cast<UOnlineAuthenticationSequence>(
			Users()->CreateAuthenticationSequence(FPlatformUserId::CreateFromInternalId(PlatformUser), FName(Name), bSuppressErrors)));
	}

	// Counts every finish of the sequence.
	static void CountFinishes(UOnlineAuthenticationSequence* Sequence, int32& Count)
	{
		Sequence->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([&Count](UOnlineAsyncOperation*) { ++Count; }));
	}

	void RunQueue()
	{
		// The condition looks at the game started last; a sequence started directly, without the
		// queue, has to be waited for separately.
		ASSERT_TRUE(Simulation.RunUntil([this] { return !Users()->IsProcessingAuthenticationSequences(); }));
	}

	// Null while the platform user has no local user, or when that user has no link for the
	// provider. Status and IsPending accept both cases; tests that dereference the result check
	// the login status first.
	UOnlineUserBackendLink* Link(int32 PlatformUser, FName Provider) const
	{
		const ULocalUserInfo* User = Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(PlatformUser));
		return User ? User->GetUserBackendByProvider(Provider) : nullptr;
	}

	ECommonUserLoginStatus Status(int32 PlatformUser, FName Provider) const
	{
		const UOnlineUserBackendLink* BackendLink = Link(PlatformUser, Provider);
		return BackendLink ? BackendLink->GetLoginStatus() : ECommonUserLoginStatus::NotLoggedIn;
	}

	bool IsPending(int32 PlatformUser, FName Provider) const
	{
		const UOnlineUserBackendLink* BackendLink = Link(PlatformUser, Provider);
		// Matches the exact tag, so a child tag would not count as pending.
		return BackendLink && BackendLink->GetTagContainer()->HasTagExact(FLocalUserInfoTags::IsPendingLoginStateChange);
	}

	// The parameters of this process's calls of that name, in order.
	TArray<FString> Calls(FName Provider, FName Call) const
	{
		TArray<FString> Params;
		// The process name keeps out calls of games started earlier in the same test.
		for (const FOnlineCallRecord& Record : Cloud.FindCalls(Provider, Call, ProcessName))
		{
			Params.Add(Record.GetParams());
		}
		return Params;
	}

	std::vector<std::string> EventTags() const
	{
		std::vector<std::string> Tags;
		for (const FRecordedEvent& Event : Events)
		{
			Tags.emplace_back(*Event.Tag);
		}
		return Tags;
	}

	TArray<FRecordedEvent> Events;
	FTestProcess* Game = nullptr;
	FString ProcessName;
};

TEST_F(OnlineAuthenticationSequence, ReadsItsStepsFromItsOwnSection)
{
	StartGame();
	const UOnlineAuthenticationSequence* Sequence = Create("BothSignIn");
	ASSERT_NE(Sequence, nullptr);
	FString Section;
	// The override is not const and returns the section through its argument: the sequence's name,
	// a space, then the class name.
	const_cast<UOnlineAuthenticationSequence*>(Sequence)->OverridePerObjectConfigSection(Section);
	EXPECT_EQ(Section, FString("BothSignIn OnlineAuthenticationSequence"));
	ASSERT_EQ(Sequence->GetAuthenticationSteps().Num(), 2);
	const FOnlineBackendAuthenticationSettings& Step = Sequence->GetAuthenticationSteps()[1];
	EXPECT_EQ(Step.ServiceProvider, Epic);
	EXPECT_EQ(Step.LoginTypes, TArray<FName>({LoginCredentialsType::ExternalAuth}));
	EXPECT_EQ(Step.ExternalAuthTokenServiceProvider, Steam);
	EXPECT_EQ(Step.ExternalAuthTokenPayload, FString("Epic"));
	EXPECT_FALSE(Sequence->IsRunning());
	EXPECT_TRUE(Create("NoSuchSection")->GetAuthenticationSteps().IsEmpty());
}

TEST_F(OnlineAuthenticationSequence, NotLoggedInLinkTriesEveryTypeUntilLoggedIn)
{
	// Whichever comes first, the login-status event or the completion, the type after the
	// successful one sends no second login.
	for (const ELoginEventOrder Order : {ELoginEventOrder::AfterCompletion, ELoginEventOrder::BeforeCompletion})
	{
		SCOPED_TRACE(Order == ELoginEventOrder::AfterCompletion ? "event after completion" : "event before completion");
		// The order is set before the game starts, so the whole run of that game sees it.
		Cloud.SetLoginEventOrder(Epic, Order);
		Events.Reset();
		StartGame(Order == ELoginEventOrder::AfterCompletion ? "After" : "Before");
		UOnlineAuthenticationSequence* Sequence = Create("WalkTypes");
		Users()->EnqueueAuthenticationSequence(Sequence);
		RunQueue();

		// "Logout" met while not logged in is tried as a login of that type.
		const TArray<FString> Logins = Calls(Epic, LoginCall);
		// Of the four listed types, PersistentAuth and Logout fail, AccountPortal succeeds, and
		// Developer is skipped because the link is then logged in: three logins.
		ASSERT_EQ(Logins.Num(), 3);
		EXPECT_TRUE(Logins[0].Contains("CredentialsType=PersistentAuth"));
		EXPECT_TRUE(Logins[1].Contains("CredentialsType=Logout"));
		EXPECT_TRUE(Logins[2].Contains("CredentialsType=AccountPortal"));
		EXPECT_TRUE(Calls(Epic, LogoutCall).IsEmpty());
		EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
		EXPECT_EQ(Link(0, Epic)->GetNickname(), FString("Alice"));
		// The two failed attempts stay collected although the sequence ended in a login, so
		// HasErrors alone does not mean that the user is signed out.
		ASSERT_EQ(Sequence->GetErrors().Num(), 2);
		EXPECT_EQ(Sequence->GetErrors()[0], Errors::InvalidUser());
		EXPECT_EQ(EventTags(), std::vector<std::string>({"Online.Error.LoginFailure.Common.InvalidUser", "Online.Error.LoginFailure.Common.InvalidUser"}));
		// The result is that of the last attempt sent, here the successful one.
		ASSERT_TRUE(Sequence->GetLoginResult().IsSet());
		EXPECT_TRUE(Sequence->GetLoginResult()->IsOk());
	}
}

TEST_F(OnlineAuthenticationSequence, LoggedInLinkSkipsEveryTypeButLogout)
{
	StartGame();
	Users()->EnqueueAuthenticationSequence(Create("EpicSignIn"));
	RunQueue();
	ASSERT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
	// Drops the login made by the setup sequence, so the checks below count only what the second
	// sequence sends.
	Cloud.ClearCallLog();

	UOnlineAuthenticationSequence* Sequence = Create("EpicLogout");
	Users()->EnqueueAuthenticationSequence(Sequence);
	RunQueue();

	// The step lists AccountPortal, PersistentAuth and logout. With the link logged in, the first
	// two are passed over and only the last one sends a call.
	EXPECT_TRUE(Calls(Epic, LoginCall).IsEmpty());
	const TArray<FString> Logouts = Calls(Epic, LogoutCall);
	ASSERT_EQ(Logouts.Num(), 1);
	// The step's bForgetAuth=true arrives at the service as bDestroyAuth=1.
	EXPECT_TRUE(Logouts[0].EndsWith("bDestroyAuth=1"));
	EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::NotLoggedIn);
	EXPECT_FALSE(Sequence->HasErrors());
	EXPECT_TRUE(Events.IsEmpty());
}

TEST_F(OnlineAuthenticationSequence, ForgetAuthDecidesWhetherPersistentAuthStillWorks)
{
	// A login of another type stores the authentication on this device; a logout may forget it.
	Cloud.FindAccount(Epic, "alice").PersistentAuth(false);
	// Both rounds sign in, log out and try the stored authentication again; they differ only in
	// the logout sequence used.
	for (const bool bForget : {false, true})
	{
		SCOPED_TRACE(bForget ? "forgotten" : "kept");
		Events.Reset();
		StartGame(bForget ? "Forget" : "Keep");
		Users()->EnqueueAuthenticationSequence(Create("EpicSignIn"));
		RunQueue();
		// EpicLogoutKeepAuth does not set bForgetAuth, and the default leaves the stored
		// authentication in place.
		Users()->EnqueueAuthenticationSequence(Create(bForget ? "EpicLogout" : "EpicLogoutKeepAuth"));
		RunQueue();
		ASSERT_EQ(Status(0, Epic), ECommonUserLoginStatus::NotLoggedIn);

		UOnlineAuthenticationSequence* Sequence = Create("EpicPersistent");
		Users()->EnqueueAuthenticationSequence(Sequence);
		RunQueue();
		// With the authentication kept, PersistentAuth signs in silently. Once forgotten, the same
		// login fails with InvalidAuth, which is collected and dispatched.
		EXPECT_EQ(Status(0, Epic), bForget ? ECommonUserLoginStatus::NotLoggedIn : ECommonUserLoginStatus::LoggedIn);
		EXPECT_EQ(Sequence->HasErrors(), bForget);
		EXPECT_EQ(EventTags(), bForget ? std::vector<std::string>({"Online.Error.LoginFailure.Common.InvalidAuth"}) : std::vector<std::string>());
	}
}

TEST_F(OnlineAuthenticationSequence, LogoutErrorIsDispatchedButNotCollected)
{
	StartGame();
	Users()->EnqueueAuthenticationSequence(Create("EpicSignIn"));
	RunQueue();
	// Set up after the sign-in has completed, so that the logout of the next sequence is the call
	// that fails.
	Cloud.FailCalls(Epic, LogoutCall, Errors::NoConnection(), 1);

	UOnlineAuthenticationSequence* Sequence = Create("EpicLogout");
	Users()->EnqueueAuthenticationSequence(Sequence);
	RunQueue();

	EXPECT_FALSE(Sequence->HasErrors());
	ASSERT_EQ(Events.Num(), 1);
	// Unlike a login failure, the tag has no suffix for the kind of error; the error is found only
	// in the payload.
	EXPECT_EQ(Events[0].Tag, FString("Online.Error.LogoutFailure"));
	EXPECT_EQ(Events[0].Payload, Errors::NoConnection().GetLogString());
	// A failed logout leaves the link as it was.
	EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
}

TEST_F(OnlineAuthenticationSequence, ExternalAuthLoginSendsTheOtherBackendsToken)
{
	StartGame();
	UOnlineAuthenticationSequence* Sequence = Create("BothSignIn");
	Users()->EnqueueAuthenticationSequence(Sequence);
	RunQueue();

	TArray<FString> Order;
	// NAME_None matches any provider and any call, which gives one list in order across both
	// backends. The loop then keeps logins and token queries.
	for (const FOnlineCallRecord& Record : Cloud.FindCalls(NAME_None, NAME_None, ProcessName))
	{
		if (Record.Call == LoginCall || Record.Call == TokenCall)
		{
			Order.Add(FString::Printf("%s %s", Record.Provider.GetPlainNameString(), Record.Call.GetPlainNameString()));
		}
	}
	EXPECT_EQ(Order, TArray<FString>({"Steam Login", "Steam QueryExternalAuthToken", "Epic Login"}));
	// The step's ExternalAuthTokenPayload names the audience the token is asked for; here it is
	// Epic, the provider that will receive it.
	EXPECT_TRUE(Calls(Steam, TokenCall)[0].EndsWith("Method=Primary Payload=Epic"));
	// The token travels in CredentialsToken with an empty CredentialsId, and the call record shows
	// it redacted.
	EXPECT_TRUE(Calls(Epic, LoginCall)[0].Contains("CredentialsType=ExternalAuth CredentialsId= CredentialsToken=IdToken:<redacted"));
	EXPECT_EQ(Status(0, Steam), ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(Link(0, Epic)->GetAccountId(), Cloud.GetAccountId(Epic, "alice"));
	// The token is dropped once the login has used it, so a later step cannot send it again.
	EXPECT_FALSE(Sequence->HasExternalAuthToken());
	EXPECT_FALSE(Sequence->HasErrors());
	EXPECT_TRUE(Events.IsEmpty());
}

TEST_F(OnlineAuthenticationSequence, FailedTokenQueryDispatchesAndLeavesTheLoginWithoutAStaleToken)
{
	StartGame();
	// The hold stays in force after a release, so both token queries of this sequence stop here,
	// one after the other.
	Cloud.HoldCalls(Steam, TokenCall);
	UOnlineAuthenticationSequence* Sequence = Create("TwoTokens");
	Users()->EnqueueAuthenticationSequence(Sequence);

	// The first token is issued for another audience, so the login it is sent with is refused.
	ASSERT_TRUE(Simulation.RunUntil([this] { return Cloud.NumHeldCalls(Steam, TokenCall) == 1; }));
	EXPECT_EQ(Cloud.ReleaseHeldCalls(Steam, TokenCall), 1);
	ASSERT_TRUE(Simulation.RunUntil([this] { return Cloud.NumHeldCalls(Steam, TokenCall) == 1; }));
	// The first token is already gone while the second query is in flight. If it were kept, the
	// failing query below would leave it for the next login.
	EXPECT_FALSE(Sequence->HasExternalAuthToken());
	EXPECT_EQ(Cloud.ReleaseHeldCalls(Steam, TokenCall, Errors::NoConnection()), 1);
	RunQueue();

	const TArray<FString> EpicLogins = Calls(Epic, LoginCall);
	ASSERT_EQ(EpicLogins.Num(), 2);
	EXPECT_TRUE(EpicLogins[0].Contains("CredentialsToken=IdToken:<redacted"));
	// A failed token query does not skip the login: it is sent with an empty token and refused
	// with InvalidCreds.
	EXPECT_TRUE(EpicLogins[1].EndsWith("CredentialsToken=Text:<empty>"));
	// In order: the first login with the wrong audience, the failed token query, and the login
	// without a token.
	EXPECT_EQ(EventTags(), std::vector<std::string>({"Online.Error.LoginFailure.Common.InvalidAuth", "Online.Error.ExternalAuthFailure", "Online.Error.LoginFailure.Common.InvalidCreds"}));
	EXPECT_TRUE(Events[1].Payload.StartsWith("Common.NoConnection"));
	// The token query's failure is reported, not collected.
	ASSERT_EQ(Sequence->GetErrors().Num(), 2);
	EXPECT_EQ(Sequence->GetErrors()[0], Errors::InvalidAuth());
	EXPECT_EQ(Sequence->GetErrors()[1], Errors::InvalidCreds());
	EXPECT_FALSE(Sequence->HasExternalAuthToken());

	// No token data reached a log line or an event.
	const std::regex TokenData("[A-Za-z]+\\.[0-9]+\\.[0-9a-f]{16}");
	for (const FLogLine& Line : Log.GetLines())
	{
		EXPECT_FALSE(std::regex_search(*Line.Message, TokenData)) << *Line.Message;
	}
	for (const FRecordedEvent& Event : Events)
	{
		EXPECT_FALSE(std::regex_search(*Event.Payload, TokenData)) << *Event.Payload;
	}
}

// Fails one login per case with a given error and checks both outcomes, collecting and
// dispatching, which are decided separately.
TEST_F(OnlineAuthenticationSequence, LoginErrorsAreCollectedAndDispatchedByTag)
{
	struct FCase
	{
		const char* Name;
		FOnlineError Error;
		bool bCollected;
		// Null when no event is expected for the error.
		const char* Tag;
	};
	// An inner error's tag wins over the outer one, and the outer tag is used when the inner has
	// none. A cancelled login is dispatched as Online.NoError yet still collected. Errors without
	// a registered tag are collected silently.
	const FCase Cases[] = {
		{"invalid credentials", Errors::InvalidCreds(), true, "Online.Error.LoginFailure.Common.InvalidCreds"},
		{"inner error first", Errors::InvalidUser(Errors::InvalidCreds()), true, "Online.Error.LoginFailure.Common.InvalidCreds"},
		{"inner without a tag", Errors::NoConnection(Errors::MissingInterface()), true, "Online.Error.LoginFailure.Common.NoConnection"},
		{"cancelled", Errors::Cancelled(), true, "Online.NoError"},
		{"no registered tag", Errors::MissingInterface(), true, nullptr},
		{"platform error number", FOnlineError(0x8001u), true, nullptr},
		{"already logged in", Errors::AlreadyLoggedIn(), false, nullptr},
	};
	// One game serves all cases, since each login fails and leaves the link logged out for the
	// next case.
	StartGame();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Events.Reset();
		Cloud.FailCalls(Epic, LoginCall, Case.Error, 1);
		UOnlineAuthenticationSequence* Sequence = Create("EpicSignIn");
		Users()->EnqueueAuthenticationSequence(Sequence);
		RunQueue();

		// AlreadyLoggedIn is the one case that is not collected, yet the login result below still
		// reports it as an error.
		ASSERT_EQ(Sequence->GetErrors().Num(), Case.bCollected ? 1 : 0);
		EXPECT_EQ(Sequence->HasErrors(), Case.bCollected);
		ASSERT_TRUE(Sequence->GetLoginResult().IsSet());
		EXPECT_TRUE(Sequence->GetLoginResult()->IsError());
		if (Case.Tag)
		{
			ASSERT_EQ(Events.Num(), 1);
			EXPECT_EQ(Events[0].Tag, FString(Case.Tag));
			// The payload describes the whole error as it came, even when the tag was taken from
			// the inner one.
			EXPECT_EQ(Events[0].Payload, Case.Error.GetLogString());
		}
		else
		{
			EXPECT_TRUE(Events.IsEmpty());
		}
		EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::NotLoggedIn);
	}
}

// Checks the tag lookup by itself, without a sequence or a call.
TEST_F(OnlineAuthenticationSequence, LoginFailureTagOfAnError)
{
	StartGame();
	struct FCase
	{
		FOnlineError Error;
		const char* Tag;
	};
	// The inner error decides first: InvalidAuth around Cancelled gives Online.NoError, while
	// Cancelled around InvalidCreds gives the InvalidCreds tag. An empty string stands for an
	// invalid tag, which results when neither level has one.
	const FCase Cases[] = {
		{Errors::Timeout(), "Online.Error.LoginFailure.Common.Timeout"},
		{Errors::AccessDenied(Errors::AlreadyLoggedIn()), "Online.Error.LoginFailure.Auth.AlreadyLoggedIn"},
		{Errors::InvalidAuth(Errors::Cancelled()), "Online.NoError"},
		{Errors::Cancelled(Errors::InvalidCreds()), "Online.Error.LoginFailure.Common.InvalidCreds"},
		{Errors::NotLoggedIn(), ""},
		{Errors::RequestFailure(Errors::MissingInterface()), ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(*Case.Error.GetLogString());
		const FGameplayTag Tag = UOnlineAuthenticationSequence::GetLoginFailureTagForError(Case.Error);
		EXPECT_STREQ(Tag.IsValid() ? Tag.GetTagName().GetPlainNameString() : "", Case.Tag);
	}
}

TEST_F(OnlineAuthenticationSequence, SuppressedErrorsAreCollectedButNotDispatched)
{
	StartGame();
	// Causes two failures in a row: the token query, then the Epic login that goes out without a
	// token. Neither may raise an event.
	Cloud.FailCalls(Steam, TokenCall, Errors::NoConnection(), 1);
	UOnlineAuthenticationSequence* Sequence = Create("BothSignIn", 0, true);
	EXPECT_TRUE(Sequence->GetSuppressErrors());
	Users()->EnqueueAuthenticationSequence(Sequence);
	RunQueue();

	EXPECT_TRUE(Events.IsEmpty());
	// Only the login's error is kept. The token query's NoConnection is not collected, and with
	// errors suppressed it is not dispatched either.
	ASSERT_EQ(Sequence->GetErrors().Num(), 1);
	EXPECT_EQ(Sequence->GetErrors()[0], Errors::InvalidCreds());
	EXPECT_EQ(Status(0, Steam), ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::NotLoggedIn);
}

TEST_F(OnlineAuthenticationSequence, AdoptsALoginTheServicesAlreadyHold)
{
	// The account is held for platform user 0 before the game starts, so the sequence finds it
	// without a login of its own.
	Cloud.FindAccount(Epic, "alice").PlatformUser(0, FString(), true);
	StartGame();
	UOnlineAuthenticationSequence* Sequence = Create("EpicSignIn");
	Users()->EnqueueAuthenticationSequence(Sequence);
	// The hand-over needs no online call to complete.
	EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
	RunQueue();

	EXPECT_TRUE(Calls(Epic, LoginCall).IsEmpty());
	EXPECT_EQ(Link(0, Epic)->GetAccountId(), Cloud.GetAccountId(Epic, "alice"));
	// The result is filled from the account already held, so a listener can read it as if a login
	// had been sent.
	ASSERT_TRUE(Sequence->GetLoginResult().IsSet());
	ASSERT_TRUE(Sequence->GetLoginResult()->IsOk());
	EXPECT_EQ(Sequence->GetLoginResult()->GetOkValue().AccountInfo->AccountId, Cloud.GetAccountId(Epic, "alice"));
}

TEST_F(OnlineAuthenticationSequence, PendingLoginTagMarksOnlyTheLinkOfTheRunningStep)
{
	StartGame();
	Cloud.HoldCalls(Steam, LoginCall);
	// Both holds are set before the enqueue, so each step stops with its login in flight and the
	// tags can be read at that moment.
	Cloud.HoldCalls(Epic, LoginCall);
	Users()->EnqueueAuthenticationSequence(Create("BothSignIn"));

	ASSERT_TRUE(Simulation.RunUntil([this] { return Cloud.NumHeldCalls(Steam, LoginCall) == 1; }));
	EXPECT_TRUE(IsPending(0, Steam));
	EXPECT_FALSE(IsPending(0, Epic));
	Cloud.ReleaseHeldCalls(Steam, LoginCall);

	ASSERT_TRUE(Simulation.RunUntil([this] { return Cloud.NumHeldCalls(Epic, LoginCall) == 1; }));
	// The Steam link must lose its tag before the Epic login is in flight, or two links would look
	// busy at once.
	EXPECT_FALSE(IsPending(0, Steam));
	EXPECT_TRUE(IsPending(0, Epic));
	Cloud.ReleaseHeldCalls(Epic, LoginCall);

	RunQueue();
	EXPECT_FALSE(IsPending(0, Steam));
	EXPECT_FALSE(IsPending(0, Epic));
	EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
}

TEST_F(OnlineAuthenticationSequence, StepWithoutALinkIsSkipped)
{
	StartGame();
	UOnlineAuthenticationSequence* Sequence = Create("UnknownBackend");
	Users()->EnqueueAuthenticationSequence(Sequence);
	RunQueue();
	// A skipped step still advances the index: two steps end at 2, one past the last.
	EXPECT_EQ(Sequence->GetStepIndex(), 2);
	EXPECT_EQ(Calls(Epic, LoginCall).Num(), 1);
	EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
	EXPECT_TRUE(Events.IsEmpty());
}

TEST_F(OnlineAuthenticationSequence, ProviderThatCompletesInsideTheCall)
{
	for (const ELoginEventOrder Order : {ELoginEventOrder::AfterCompletion, ELoginEventOrder::BeforeCompletion})
	{
		SCOPED_TRACE(Order == ELoginEventOrder::AfterCompletion ? "event after completion" : "event before completion");
		// Calls complete before they return, so each step's completion runs inside the code that
		// started it, with no frame in between.
		Cloud.SetCallTiming(Epic, EOnlineCallTiming::InCall);
		Cloud.SetCallTiming(Steam, EOnlineCallTiming::InCall);
		Cloud.SetLoginEventOrder(Epic, Order);
		Cloud.SetLoginEventOrder(Steam, Order);
		StartGame(Order == ELoginEventOrder::AfterCompletion ? "After" : "Before");
		UOnlineAuthenticationSequence* Sequence = Create("BothSignIn");
		int32 Finishes = 0;
		// Attached before the enqueue, because the finish comes inside it and a later listener
		// would miss it.
		CountFinishes(Sequence, Finishes);

		// The whole sequence runs, and the queue lets go of it, inside the enqueue.
		Users()->EnqueueAuthenticationSequence(Sequence);
		EXPECT_EQ(Finishes, 1);
		EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
		EXPECT_EQ(Status(0, Steam), ECommonUserLoginStatus::LoggedIn);
		EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
		EXPECT_FALSE(Sequence->HasErrors());
		EXPECT_FALSE(IsPending(0, Epic));
	}
}

TEST_F(OnlineAuthenticationSequence, RefusedLocalUserSkipsEveryStepAndFinishes)
{
	StartGame();
	// A fifth local player is more than the game allows.
	UOnlineAuthenticationSequence* Sequence = Create("BothSignIn", 4);
	int32 Finishes = 0;
	CountFinishes(Sequence, Finishes);
	Users()->EnqueueAuthenticationSequence(Sequence);
	RunQueue();

	EXPECT_EQ(Finishes, 1);
	EXPECT_EQ(Sequence->GetLocalUser(), nullptr);
	// Both steps are passed over for want of a local user, leaving the index at 2 without any
	// login or token query.
	EXPECT_EQ(Sequence->GetStepIndex(), 2);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, LoginCall, ProcessName), 0);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, TokenCall, ProcessName), 0);
	EXPECT_FALSE(Sequence->HasErrors());
	EXPECT_TRUE(Events.IsEmpty());
	EXPECT_TRUE(Log.Contains(FName("LogCommonUser"), ELogVerbosity::Error, "TryToInitializeUser 4 failed with current 1 and max 4, can only create in order up to max players"));
}

TEST_F(OnlineAuthenticationSequence, SecondSequenceOfTheSameNameGetsItsOwnFlow)
{
	StartGame();
	// Keeps the first sequence in mid-login, so that both are running when their flows are
	// compared.
	Cloud.HoldCalls(Epic, LoginCall);
	UOnlineAuthenticationSequence* First = Create("EpicSignIn", 0);
	int32 FirstFinishes = 0;
	CountFinishes(First, FirstFinishes);
	Users()->EnqueueAuthenticationSequence(First);
	ASSERT_TRUE(Simulation.RunUntil([this] { return Cloud.NumHeldCalls(Epic, LoginCall) == 1; }));

	UOnlineAuthenticationSequence* Second = Create("EpicSignIn", 1);
	ASSERT_NE(Second, First);
	// The names are equal, so a flow looked up by sequence name alone could return the other
	// one's; the lookups below must tell the two objects apart.
	EXPECT_EQ(Second->GetFName(), First->GetFName());
	int32 SecondFinishes = 0;
	// Started directly instead of enqueued, as the queue is busy with the first sequence and would
	// make this one wait.
	Second->Start(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([&SecondFinishes](UOnlineAsyncOperation*) { ++SecondFinishes; }));
	ASSERT_TRUE(Simulation.RunUntil([this] { return Cloud.NumHeldCalls(Epic, LoginCall) == 2; }));

	ASSERT_NE(First->GetAuthenticationFlow(), nullptr);
	ASSERT_NE(Second->GetAuthenticationFlow(), nullptr);
	EXPECT_NE(First->GetAuthenticationFlow(), Second->GetAuthenticationFlow());
	EXPECT_EQ(FControlFlowStatics::Find(First, "Authentication Sequence"), First->GetAuthenticationFlow());
	EXPECT_EQ(FControlFlowStatics::Find(Second, "Authentication Sequence"), Second->GetAuthenticationFlow());
	EXPECT_TRUE(First->GetAuthenticationFlow()->IsRunning());

	// Releases both held logins together; one is for user 0, the other for user 1.
	Cloud.ReleaseHeldCalls(Epic, LoginCall);
	ASSERT_TRUE(Simulation.RunUntil([&] { return First->IsFinished() && Second->IsFinished(); }));
	// Extra frames give a repeated finish the chance to show up in the counts.
	Simulation.RunFrames(2);
	EXPECT_EQ(FirstFinishes, 1);
	EXPECT_EQ(SecondFinishes, 1);
	EXPECT_EQ(Status(0, Epic), ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(Status(1, Epic), ECommonUserLoginStatus::LoggedIn);
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
}

TEST_F(OnlineAuthenticationSequence, CancelStopsTheFlow)
{
	StartGame();
	Cloud.HoldCalls(Epic, LoginCall);
	// Has a second login type after the held one, so a flow that went on after the cancel would
	// send another login.
	UOnlineAuthenticationSequence* Sequence = Create("EpicTwoTypes");
	int32 Finishes = 0;
	CountFinishes(Sequence, Finishes);
	Users()->EnqueueAuthenticationSequence(Sequence);
	ASSERT_TRUE(Simulation.RunUntil([this] { return Cloud.NumHeldCalls(Epic, LoginCall) == 1; }));
	// Fetched before the cancel, to check afterwards that the user has let go of the sequence.
	ULocalUserInfo* User = Sequence->GetLocalUser();
	ASSERT_NE(User, nullptr);

	Sequence->Cancel();
	// The finish is told inside Cancel, and the queue and the user are free by the time it
	// returns, with no frame run.
	EXPECT_EQ(Finishes, 1);
	EXPECT_TRUE(Sequence->IsFinished());
	EXPECT_FALSE(Sequence->IsRunning());
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
	EXPECT_EQ(User->GetPendingAuthenticationSequence(), nullptr);

	// The held login's failure arrives after the cancel: nothing is collected, dispatched or tried.
	Cloud.ReleaseHeldCalls(Epic, LoginCall, Errors::InvalidCreds());
	Simulation.RunFrames(3);
	// Cancelling a finished sequence must not tell its listeners again, hence the count of 1
	// below.
	Sequence->Cancel();
	EXPECT_EQ(Finishes, 1);
	EXPECT_FALSE(Sequence->HasErrors());
	EXPECT_TRUE(Events.IsEmpty());
	// One login is the held one; PersistentAuth, the second type, was not tried.
	EXPECT_EQ(Calls(Epic, LoginCall).Num(), 1);
}

TEST_F(OnlineAuthenticationSequence, RestartTellsOnlyTheLatestStarter)
{
	StartGame();
	UOnlineAuthenticationSequence* Sequence = Create("EpicSignIn");
	int32 FirstStarter = 0;
	int32 SecondStarter = 0;
	Sequence->Start(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([&FirstStarter](UOnlineAsyncOperation*) { ++FirstStarter; }));
	ASSERT_TRUE(Simulation.RunUntil([&] { return Sequence->IsFinished(); }));
	// The second start replaces the delegate of the first. If both stayed bound, FirstStarter
	// would reach 2.
	Sequence->Start(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([&SecondStarter](UOnlineAsyncOperation*) { ++SecondStarter; }));
	// Waits for the run to end, because the finished state was already reached once by the first
	// run.
	ASSERT_TRUE(Simulation.RunUntil([&] { return !Sequence->IsRunning(); }));
	EXPECT_EQ(FirstStarter, 1);
	EXPECT_EQ(SecondStarter, 1);
}

// Destroys the sequence at the head of the queue during a login or a token query, with another one
// waiting behind it. For each kind of call the answer comes as an error, as a success, or only
// after the queue has moved on.
TEST_F(OnlineAuthenticationSequence, DestroyedWhileACallIsInFlightTheQueueMovesOn)
{
	enum class ERelease
	{
		Error,
		Success,
		// Left held while the queue runs on, and answered only by the late release at the end of
		// the case.
		Never
	};
	struct FCase
	{
		const char* Name;
		const char* Sequence;
		FName Provider;
		FName Call;
		ERelease Release;
	};
	const FCase Cases[] = {
		{"login released with an error", "EpicSignIn", Epic, LoginCall, ERelease::Error},
		{"login released with success", "EpicSignIn", Epic, LoginCall, ERelease::Success},
		{"login held until after the queue moved on", "EpicSignIn", Epic, LoginCall, ERelease::Never},
		{"token query released with an error", "BothSignIn", Steam, TokenCall, ERelease::Error},
		{"token query released with success", "BothSignIn", Steam, TokenCall, ERelease::Success},
		{"token query held until after the queue moved on", "BothSignIn", Steam, TokenCall, ERelease::Never},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Events.Reset();
		// Each case in a game of its own.
		StartGame(FString::Printf("Game%d", static_cast<int32>(&Case - Cases)));
		Cloud.HoldCalls(Case.Provider, Case.Call);
		UOnlineAuthenticationSequence* Dead = Create(Case.Sequence, 0);
		// Belongs to platform user 1, so its login does not depend on what happened to user 0.
		UOnlineAuthenticationSequence* Next = Create("EpicSignIn", 1);
		int32 DeadFinishes = 0;
		int32 NextFinishes = 0;
		CountFinishes(Dead, DeadFinishes);
		CountFinishes(Next, NextFinishes);
		Users()->EnqueueAuthenticationSequence(Dead);
		Users()->EnqueueAuthenticationSequence(Next);
		ASSERT_TRUE(Simulation.RunUntil([&] { return Cloud.NumHeldCalls(Case.Provider, Case.Call) == 1; }));
		ULocalUserInfo* DeadUser = Dead->GetLocalUser();
		ASSERT_NE(DeadUser, nullptr);
		// Makes sure the user is still tied to the sequence now, so that the null check after the
		// queue has run proves it was released.
		ASSERT_EQ(DeadUser->GetPendingAuthenticationSequence(), Dead);

		// Only marks the object as dead; the checks below still read it.
		Dead->MarkAsGarbage();
		// Lets the next sequence's login through. The call already held stays held until it is
		// released by name.
		Cloud.StopHolding();
		if (Case.Release == ERelease::Error)
		{
			Cloud.ReleaseHeldCalls(Case.Provider, Case.Call, Errors::InvalidCreds());
		}
		else if (Case.Release == ERelease::Success)
		{
			Cloud.ReleaseHeldCalls(Case.Provider, Case.Call);
		}
		RunQueue();
		// The destroyed sequence still tells its finish, exactly once.
		EXPECT_EQ(DeadFinishes, 1);
		EXPECT_EQ(NextFinishes, 1);
		EXPECT_TRUE(Next->IsFinished());
		EXPECT_EQ(Status(1, Epic), ECommonUserLoginStatus::LoggedIn);
		EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), nullptr);
		EXPECT_EQ(DeadUser->GetPendingAuthenticationSequence(), nullptr);

		// A completion that arrives after the queue moved on changes nothing.
		Cloud.ReleaseHeldCalls(Case.Provider, Case.Call, Errors::InvalidCreds());
		Simulation.RunFrames(3);
		EXPECT_EQ(DeadFinishes, 1);
		EXPECT_EQ(NextFinishes, 1);
		EXPECT_FALSE(Dead->HasErrors());
		EXPECT_TRUE(Events.IsEmpty());
		EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
		// When destroyed in its Epic login, the first sequence sent one and the next sequence
		// another: 2. When destroyed in the Steam token query, it had not reached its Epic login,
		// so only the next one's counts: 1.
		EXPECT_EQ(Cloud.CountCalls(Epic, LoginCall, ProcessName), Case.Provider == Epic ? 2 : 1);
	}
}
