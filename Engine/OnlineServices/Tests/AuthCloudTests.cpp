/*
 * Exercises login, logout, external tokens and login events of the auth interface against the
 * in-memory cloud. Each test gets a fresh two-player cloud with the processes Host and Client,
 * changes its rules where needed, and then compares results, events and the cloud's own records.
 * StartLogin hands back the pending handle for tests that care about timing, while Login and
 * Logout wait for the result. Unless a test sets the timing to InCall, a call completes on a later
 * tick of its process.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

namespace
{
	struct FAuthCloudTest : ::testing::Test
	{
		// Must stay ahead of Host and Client: members are initialised in declaration order, and
		// both references come from this fixture, which owns the contexts.
		FOnlineCloudFixture Fixture{GetTwoPlayerConfig()};
		FProcessContext& Host = Fixture.AddProcess("Host");
		FProcessContext& Client = Fixture.AddProcess("Client");

		IAuthPtr GetAuth(FProcessContext& Process, EOnlineServices Services = EOnlineServices::Epic)
		{
			// The services are dereferenced unchecked, so ask only for a provider the
			// configuration has, here Epic or Steam.
			return Fixture.GetServices(Process, Services)->GetAuthInterface();
		}

		// Starts a login as the given process and returns without ticking, so the caller can look
		// at the state before completion or attach a callback first.
		TOnlineAsyncOpHandle<FAuthLogin> StartLogin(FProcessContext& Process, FName Type, const FString& Id = FString(), FCredentialsToken Token = FCredentialsToken(),
			int32 PlatformUser = 0, EOnlineServices Services = EOnlineServices::Epic)
		{
			FProcessScope Scope(Process);
			FAuthLogin::Params Params;
			Params.PlatformUserId = FPlatformUserId::CreateFromInternalId(PlatformUser);
			Params.CredentialsType = Type;
			Params.CredentialsId = Id;
			Params.CredentialsToken = std::move(Token);
			return GetAuth(Process, Services)->Login(std::move(Params));
		}

		TOnlineResult<FAuthLogin> Login(FProcessContext& Process, FName Type, const FString& Id = FString(), FCredentialsToken Token = FCredentialsToken(), int32 PlatformUser = 0,
			EOnlineServices Services = EOnlineServices::Epic)
		{
			return Fixture.Wait(StartLogin(Process, Type, Id, std::move(Token), PlatformUser, Services));
		}

		TOnlineResult<FAuthLogout> Logout(FProcessContext& Process, FAccountId Account, bool bDestroyAuth, EOnlineServices Services = EOnlineServices::Epic)
		{
			// The scope stays open during the wait; that does not disturb the other processes, as
			// Tick enters each one's own scope around its ticker.
			FProcessScope Scope(Process);
			return Fixture.Wait(GetAuth(Process, Services)->Logout(FAuthLogout::Params{Account, bDestroyAuth}));
		}

		// Fetches a Steam token of alice_steam meant for the named audience. Use it with Host,
		// where the configuration has that account signed in from the start. A failed query gives
		// a default token, which is why a caller that needs a real one checks Data first.
		FExternalAuthToken QueryToken(FProcessContext& Process, const FString& Audience)
		{
			FProcessScope Scope(Process);
			const FAccountId SteamAccount = Fixture->GetAccountId("Steam", "alice_steam");
			const TOnlineResult<FAuthQueryExternalAuthToken> Result =
				Fixture.Wait(GetAuth(Process, EOnlineServices::Steam)->QueryExternalAuthToken(FAuthQueryExternalAuthToken::Params{SteamAccount, EExternalAuthTokenMethod::Primary, Audience}));
			return Result.IsOk() ? Result.GetOkValue().ExternalAuthToken : FExternalAuthToken();
		}
	};
}

TEST_F(FAuthCloudTest, PasswordLoginSignsInOnALaterTickAndReportsTheAccount)
{
	FProcessScope Scope(Host);
	// Bound before the login starts, so that the count of one further down covers the whole login.
	TOnlineEventRecorder<FAuthLoginStatusChanged> Events(GetAuth(Host)->OnLoginStatusChanged());
	TOnlineAsyncOpHandle<FAuthLogin> Handle = StartLogin(Host, LoginCredentialsType::Password, "alice@mail", FCredentialsToken("secret"));
	// The call alone must change nothing: the handle is still open and platform user 0 has no
	// local account until Host ticks.
	EXPECT_FALSE(Handle.IsComplete());
	EXPECT_TRUE(GetAuth(Host)->GetLocalOnlineUserByPlatformUserId({FPlatformUserId::CreateFromInternalId(0)}).IsError());

	Fixture.Tick(Host);
	ASSERT_TRUE(Handle.IsComplete());
	const TSharedRef<FAccountInfo>& Info = Handle.TryGetResult()->GetOkValue().AccountInfo;
	EXPECT_EQ(Info->AccountId, Fixture->GetAccountId("Epic", "alice"));
	EXPECT_EQ(Info->AccountId.GetOnlineServicesType(), EOnlineServices::Epic);
	EXPECT_EQ(Info->LoginStatus, ELoginStatus::LoggedIn);
	EXPECT_EQ(Info->Attributes.FindChecked(AccountAttributeData::DisplayName).GetString(), FString("Alice"));

	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events.Last().LoginStatus, ELoginStatus::LoggedIn);
	EXPECT_EQ(Events.Last().AccountInfo->AccountId, Info->AccountId);

	const TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> Local = GetAuth(Host)->GetLocalOnlineUserByPlatformUserId({FPlatformUserId::CreateFromInternalId(0)});
	ASSERT_TRUE(Local.IsOk());
	EXPECT_EQ(Local.GetOkValue().AccountInfo->AccountId, Info->AccountId);
	EXPECT_TRUE(Fixture->IsLoggedIn("Epic", "alice", "Host"));
	// Sign-ins are kept per process, so alice being signed in on Host says nothing about Client.
	EXPECT_FALSE(Fixture->IsLoggedIn("Epic", "alice", "Client"));
}

TEST_F(FAuthCloudTest, RefusedLoginsNameWhy)
{
	struct FCase
	{
		const char* Name;
		FName Type;
		const char* Id;
		const char* Token;
		int32 PlatformUser;
		FOnlineError Expected;
	};
	// The rows differ in how far a login gets. With platform user -1 even the right password gives
	// InvalidParams. AccountPortal for user 1 finds no account, because only 0@Host is bound.
	// Developer and PersistentAuth fail with InvalidUser because alice's configuration lists
	// neither type; once the type is listed but nothing is stored, PersistentAuth gives
	// InvalidAuth instead, as a later test shows.
	const FCase Cases[] = {
		{"wrong password", LoginCredentialsType::Password, "alice@mail", "nope", 0, Errors::InvalidCreds()},
		{"unknown login", LoginCredentialsType::Password, "carol@mail", "secret", 0, Errors::InvalidUser()},
		{"no platform user", LoginCredentialsType::Password, "alice@mail", "secret", -1, Errors::InvalidParams()},
		{"no account bound to platform user 1", LoginCredentialsType::AccountPortal, "", "", 1, Errors::InvalidUser()},
		{"type the account lacks", LoginCredentialsType::Developer, "", "", 0, Errors::InvalidUser()},
		{"no stored authentication", LoginCredentialsType::PersistentAuth, "", "", 0, Errors::InvalidUser()},
		{"ExternalAuth without a token", LoginCredentialsType::ExternalAuth, "", "", 0, Errors::InvalidCreds()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TOnlineResult<FAuthLogin> Result = Login(Host, Case.Type, Case.Id, FCredentialsToken(Case.Token), Case.PlatformUser);
		ASSERT_TRUE(Result.IsError());
		EXPECT_EQ(Result.GetErrorValue(), Case.Expected) << *Result.GetErrorValue().GetLogString();
		// Also keeps the rows independent: a login that slipped through would make later rows fail
		// with AlreadyLoggedIn.
		EXPECT_FALSE(Fixture->IsLoggedIn("Epic", "alice"));
	}
}

TEST_F(FAuthCloudTest, SecondLoginOfAPlatformUserIsAlreadyLoggedIn)
{
	ASSERT_TRUE(Login(Host, LoginCredentialsType::AccountPortal).IsOk());
	// The password is right, so the refusal can only come from platform user 0 already having an
	// account signed in.
	const TOnlineResult<FAuthLogin> Again = Login(Host, LoginCredentialsType::Password, "alice@mail", FCredentialsToken("secret"));
	ASSERT_TRUE(Again.IsError());
	EXPECT_EQ(Again.GetErrorValue().GetErrorId(), FString("Auth.AlreadyLoggedIn"));
	// The same account for another platform user of the process is refused too.
	const TOnlineResult<FAuthLogin> OtherUser = Login(Host, LoginCredentialsType::Password, "alice@mail", FCredentialsToken("secret"), 1);
	EXPECT_EQ(OtherUser.GetErrorValue(), Errors::AlreadyLoggedIn());
}

TEST_F(FAuthCloudTest, UnsupportedCredentialTypeIsNotImplemented)
{
	Fixture->SetSupportedCredentialTypes("Epic", {LoginCredentialsType::Password});
	// The type is outside the supported set just given, so the provider answers NotImplemented.
	// That differs from a supported type the account lacks, which gives InvalidUser.
	const TOnlineResult<FAuthLogin> Result = Login(Host, FName("Logout"));
	EXPECT_EQ(Result.GetErrorValue(), Errors::NotImplemented());
	EXPECT_TRUE(Login(Host, LoginCredentialsType::Password, "alice@mail", FCredentialsToken("secret")).IsOk());
}

TEST_F(FAuthCloudTest, PlatformUserBindingsBelongToTheirProcess)
{
	// Both logins pass platform user 0 and no id. The binding 0@Host leads to alice and 0@Client
	// to bob, so the process decides which account is meant.
	const TOnlineResult<FAuthLogin> OnHost = Login(Host, LoginCredentialsType::AccountPortal);
	const TOnlineResult<FAuthLogin> OnClient = Login(Client, LoginCredentialsType::AccountPortal);
	ASSERT_TRUE(OnHost.IsOk());
	ASSERT_TRUE(OnClient.IsOk());
	{
		// Each account id is looked up in the scope of the process whose login returned it.
		FProcessScope Scope(Host);
		EXPECT_EQ(Fixture->FindAccount(OnHost.GetOkValue().AccountInfo->AccountId).GetName(), FString("alice"));
	}
	FProcessScope Scope(Client);
	EXPECT_EQ(Fixture->FindAccount(OnClient.GetOkValue().AccountInfo->AccountId).GetName(), FString("bob"));
}

TEST_F(FAuthCloudTest, PersistentAuthNeedsStoredAuthenticationOfThisProcess)
{
	// Lists the credential type for alice but stores no authentication, so the first attempt fails
	// with InvalidAuth rather than InvalidUser.
	Fixture->FindAccount("Epic", "alice").Credential(LoginCredentialsType::PersistentAuth);
	EXPECT_EQ(Login(Host, LoginCredentialsType::PersistentAuth).GetErrorValue(), Errors::InvalidAuth());

	// An interactive login stores the authentication on this device; a plain logout keeps it.
	const TOnlineResult<FAuthLogin> Portal = Login(Host, LoginCredentialsType::AccountPortal);
	ASSERT_TRUE(Portal.IsOk());
	ASSERT_TRUE(Logout(Host, Portal.GetOkValue().AccountInfo->AccountId, false).IsOk());
	const TOnlineResult<FAuthLogin> Persistent = Login(Host, LoginCredentialsType::PersistentAuth);
	ASSERT_TRUE(Persistent.IsOk());

	// Destroying it makes the next persistent login fail.
	ASSERT_TRUE(Logout(Host, Persistent.GetOkValue().AccountInfo->AccountId, true).IsOk());
	EXPECT_EQ(Login(Host, LoginCredentialsType::PersistentAuth).GetErrorValue(), Errors::InvalidAuth());
}

TEST_F(FAuthCloudTest, PersistentAuthStoredEverywhereWorksAtOnce)
{
	// Stores the authentication up front, so no interactive login has to come first as it did for
	// alice in the test above.
	Fixture->FindAccount("Epic", "bob").PersistentAuth();
	EXPECT_TRUE(Login(Client, LoginCredentialsType::PersistentAuth).IsOk());
}

TEST_F(FAuthCloudTest, PlatformUserSignedInAtStartIsALocalUserAtOnce)
{
	FProcessScope Scope(Host);
	// No tick and no login come before this query: the SignedIn mark on alice_steam's binding to
	// Host is enough.
	const TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> Local =
		GetAuth(Host, EOnlineServices::Steam)->GetLocalOnlineUserByPlatformUserId({FPlatformUserId::CreateFromInternalId(0)});
	ASSERT_TRUE(Local.IsOk());
	EXPECT_EQ(Local.GetOkValue().AccountInfo->AccountId, Fixture->GetAccountId("Steam", "alice_steam"));
	EXPECT_EQ(Local.GetOkValue().AccountInfo->LoginStatus, ELoginStatus::LoggedIn);
	// Auto is a type this account has, so the error shows that the sign-in from the start occupies
	// platform user 0 like any other.
	EXPECT_EQ(Login(Host, LoginCredentialsType::Auto, "", FCredentialsToken(), 0, EOnlineServices::Steam).GetErrorValue(), Errors::AlreadyLoggedIn());
}

TEST_F(FAuthCloudTest, ExternalAuthTokenOfOneProviderSignsInToAnother)
{
	const FExternalAuthToken Token = QueryToken(Host, "Epic");
	ASSERT_FALSE(Token.Data.IsEmpty());
	EXPECT_EQ(Token.Type, ExternalLoginType::IdToken);
	// No id is given: Epic finds the account from the token alone, through alice's ExternalAuth
	// link to alice_steam.
	const TOnlineResult<FAuthLogin> Result = Login(Host, LoginCredentialsType::ExternalAuth, "", FCredentialsToken(Token));
	ASSERT_TRUE(Result.IsOk()) << *Result.GetErrorValue().GetLogString();
	FProcessScope Scope(Host);
	EXPECT_EQ(Result.GetOkValue().AccountInfo->AccountId, Fixture->GetAccountId("Epic", "alice"));
}

TEST_F(FAuthCloudTest, ExternalAuthRefusesTokensItCannotUse)
{
	// A genuine token made for the wrong audience gives InvalidAuth, whereas one the cloud never
	// issued gives InvalidCreds.
	const FExternalAuthToken ForSteam = QueryToken(Host, "Steam");
	EXPECT_EQ(Login(Host, LoginCredentialsType::ExternalAuth, "", FCredentialsToken(ForSteam)).GetErrorValue(), Errors::InvalidAuth());
	EXPECT_EQ(Login(Host, LoginCredentialsType::ExternalAuth, "", FCredentialsToken(FExternalAuthToken{ExternalLoginType::IdToken, "forged"})).GetErrorValue(),
		Errors::InvalidCreds());

	// A token for an account no Epic account is linked to.
	Fixture->FindAccount("Epic", "alice").Credential(LoginCredentialsType::ExternalAuth);
	// Unlike alice_steam, bob_steam is not signed in at the start, and a token can be queried only
	// for a signed-in account.
	ASSERT_TRUE(Login(Client, LoginCredentialsType::Auto, "", FCredentialsToken(), 0, EOnlineServices::Steam).IsOk());
	FExternalAuthToken BobToken;
	{
		FProcessScope Scope(Client);
		const FAccountId BobSteam = Fixture->GetAccountId("Steam", "bob_steam");
		const TOnlineResult<FAuthQueryExternalAuthToken> Query =
			Fixture.Wait(GetAuth(Client, EOnlineServices::Steam)->QueryExternalAuthToken(FAuthQueryExternalAuthToken::Params{BobSteam, EExternalAuthTokenMethod::Primary, FString()}));
		ASSERT_TRUE(Query.IsOk());
		BobToken = Query.GetOkValue().ExternalAuthToken;
	}
	// The token itself is good, but Epic's bob has no link to bob_steam, so no account matches.
	EXPECT_EQ(Login(Client, LoginCredentialsType::ExternalAuth, "", FCredentialsToken(BobToken)).GetErrorValue(), Errors::InvalidUser());

	// Unless the provider makes accounts for new players.
	Fixture->SetCreateAccountsOnExternalAuth("Epic", true);
	// The same token works on a second try, so the refused login did not use it up. The new Epic
	// account takes both its name and its display name from the Steam account.
	const TOnlineResult<FAuthLogin> Created = Login(Client, LoginCredentialsType::ExternalAuth, "", FCredentialsToken(BobToken));
	ASSERT_TRUE(Created.IsOk());
	FProcessScope Scope(Client);
	const FOnlineCloudAccount Account = Fixture->FindAccount(Created.GetOkValue().AccountInfo->AccountId);
	EXPECT_EQ(Account.GetName(), FString("bob_steam"));
	EXPECT_EQ(Created.GetOkValue().AccountInfo->Attributes.FindChecked(AccountAttributeData::DisplayName).GetString(), FString("BobOnSteam"));
}

TEST_F(FAuthCloudTest, QueryExternalAuthTokenNeedsASignedInAccount)
{
	FProcessScope Scope(Client);
	// The account exists in the cloud but nobody has signed it in on Client, so the error is
	// NotLoggedIn and not one about an unknown user.
	const TOnlineResult<FAuthQueryExternalAuthToken> Result =
		Fixture.Wait(GetAuth(Client, EOnlineServices::Steam)->QueryExternalAuthToken(FAuthQueryExternalAuthToken::Params{Fixture->GetAccountId("Steam", "bob_steam")}));
	EXPECT_EQ(Result.GetErrorValue(), Errors::NotLoggedIn());
}

TEST_F(FAuthCloudTest, LoginEventComesBeforeOrAfterTheCompletionAsConfigured)
{
	for (const ELoginEventOrder Order : {ELoginEventOrder::BeforeCompletion, ELoginEventOrder::AfterCompletion})
	{
		SCOPED_TRACE(Order == ELoginEventOrder::BeforeCompletion ? "before" : "after");
		Fixture->SetLoginEventOrder("Epic", Order);
		// Declared before the event handle and so destroyed after it, because the callbacks write
		// to this array by reference.
		TArray<FString> Seen;
		FProcessScope Scope(Host);
		FOnlineEventDelegateHandle Handle = GetAuth(Host)->OnLoginStatusChanged().Add([&Seen](const FAuthLoginStatusChanged& Event)
		{
			Seen.Add(Event.LoginStatus == ELoginStatus::LoggedIn ? "event:in" : "event:out");
		});
		// The completion callback can be attached after the call because Epic still completes on a
		// later tick here; the one tick that follows delivers both the completion and the event.
		StartLogin(Host, LoginCredentialsType::AccountPortal).OnComplete([&Seen](const TOnlineResult<FAuthLogin>&) { Seen.Add("login"); });
		Fixture.Tick(Host);
		const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
		// Logging out checks the same order for the second kind of event and leaves platform user
		// 0 free for the next round.
		GetAuth(Host)->Logout(FAuthLogout::Params{Alice}).OnComplete([&Seen](const TOnlineResult<FAuthLogout>&) { Seen.Add("logout"); });
		Fixture.Tick(Host);
		if (Order == ELoginEventOrder::BeforeCompletion)
		{
			EXPECT_EQ(Seen, TArray<FString>({"event:in", "login", "event:out", "logout"}));
		}
		else
		{
			EXPECT_EQ(Seen, TArray<FString>({"login", "event:in", "logout", "event:out"}));
		}
	}
}

TEST_F(FAuthCloudTest, LogoutOfAnAccountNotSignedInIsNotLoggedIn)
{
	FProcessScope Scope(Host);
	EXPECT_EQ(Logout(Host, Fixture->GetAccountId("Epic", "alice"), false).GetErrorValue(), Errors::NotLoggedIn());
}

TEST_F(FAuthCloudTest, SecretsNeverReachTheLogOrTheCallRecord)
{
	FLogCapture Capture;
	// At the most detailed level the lines that print parameters are let through as well, which
	// makes the search for secrets below meaningful.
	LogOnlineServices.SetVerbosity(ELogVerbosity::VeryVerbose);
	ASSERT_TRUE(Login(Host, LoginCredentialsType::Password, "alice@mail", FCredentialsToken("secret")).IsOk());
	// A refused login must hide its token too. The wrong password contains hunter2, so the search
	// of the call records covers this failed call.
	EXPECT_TRUE(Login(Client, LoginCredentialsType::Password, "bob@mail", FCredentialsToken("wrong-hunter2")).IsError());
	const FExternalAuthToken Token = QueryToken(Host, "Epic");
	FCredentialsToken AsCredential(Token);
	EXPECT_FALSE(AsCredential.ToLogString().Contains(Token.Data));
	// The verbosity belongs to the global log category and would otherwise carry over into later
	// tests.
	LogOnlineServices.SetVerbosity(LogOnlineServices.GetDefaultVerbosity());

	for (const FOnlineCallRecord& Record : Fixture->GetCallLog())
	{
		EXPECT_FALSE(Record.GetParams().Contains("secret")) << *Record.GetParams();
		EXPECT_FALSE(Record.GetParams().Contains("hunter2")) << *Record.GetParams();
	}
	const FOnlineCallRecord LoginRecord = Fixture->FindCalls("Epic", "Login")[0];
	// The record keeps the kind and length of the token but not its text: "secret" has 6
	// characters. Index 0 is alice's login, the first one made.
	EXPECT_TRUE(LoginRecord.GetParams().Contains("CredentialsToken=Text:<redacted, 6 chars>")) << *LoginRecord.GetParams();
	for (const FLogLine& Line : Capture.GetLines())
	{
		EXPECT_FALSE(Line.Message.Contains("secret")) << *Line.Message;
		EXPECT_FALSE(Line.Message.Contains(Token.Data)) << *Line.Message;
	}
}

TEST_F(FAuthCloudTest, LoginEventInsideTheCallSeesTheSignedInUser)
{
	for (const ELoginEventOrder Order : {ELoginEventOrder::BeforeCompletion, ELoginEventOrder::AfterCompletion})
	{
		SCOPED_TRACE(Order == ELoginEventOrder::BeforeCompletion ? "before" : "after");
		// With InCall the login finishes before Login returns, so the event is raised while the
		// caller is still inside the call. The handler then asks for the local user, which must
		// already be in place in either event order.
		Fixture->SetCallTiming("Epic", EOnlineCallTiming::InCall);
		Fixture->SetLoginEventOrder("Epic", Order);
		FProcessScope Scope(Host);
		IAuthPtr Auth = GetAuth(Host);
		int32 Events = 0;
		FOnlineEventDelegateHandle Handle = Auth->OnLoginStatusChanged().Add([&](const FAuthLoginStatusChanged& Event)
		{
			// The logout that ends each round raises this event as well; only the sign-in is
			// checked and counted.
			if (Event.LoginStatus != ELoginStatus::LoggedIn)
			{
				return;
			}
			++Events;
			EXPECT_EQ(Event.AccountInfo->LoginStatus, ELoginStatus::LoggedIn);
			const TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> Local = Auth->GetLocalOnlineUserByPlatformUserId({Event.AccountInfo->PlatformUserId});
			// Inside the lambda a failed ASSERT leaves only the handler, not the test.
			ASSERT_TRUE(Local.IsOk());
			EXPECT_EQ(Local.GetOkValue().AccountInfo->AccountId, Event.AccountInfo->AccountId);
		});
		EXPECT_TRUE(StartLogin(Host, LoginCredentialsType::AccountPortal).TryGetResult()->IsOk());
		// Proves that the handler ran, since its own checks would pass unnoticed if the event
		// never came.
		EXPECT_EQ(Events, 1);
		// Signs alice out so that the next round does not meet AlreadyLoggedIn; no tick is needed,
		// as the logout completes in the call too.
		EXPECT_TRUE(Auth->Logout({Fixture->GetAccountId("Epic", "alice")}).IsComplete());
	}
}

TEST_F(FAuthCloudTest, ExternalAuthTokensExpireAndAreForgotten)
{
	EXPECT_EQ(Fixture->GetExternalAuthTokenLifetime(), FTimespan::FromHours(1.0));
	{
		FLogCapture Capture;
		// A lifetime of zero is refused with a warning and the previous value of one hour stays in
		// force.
		Fixture->SetExternalAuthTokenLifetime(FTimespan::Zero());
		EXPECT_TRUE(Capture.Contains(FName("LogOnlineServices"), ELogVerbosity::Warning, "SetExternalAuthTokenLifetime: the lifetime must be positive, got 0.000000 seconds"));
		EXPECT_EQ(Fixture->GetExternalAuthTokenLifetime(), FTimespan::FromHours(1.0));
	}
	// Counting seconds from the first query, the first token lasts until 60 and the second,
	// queried at 30, until 90.
	Fixture->SetExternalAuthTokenLifetime(FTimespan::FromSeconds(60.0));
	const FExternalAuthToken First = QueryToken(Host, "Epic");
	FSimulatedClock::Advance(30.0);
	const FExternalAuthToken Second = QueryToken(Host, "Epic");
	EXPECT_EQ(Fixture->NumExternalAuthTokens(), 2);

	// The time is now 61: the first token is one second past its end and the second has 29 seconds
	// left. The expired token gives InvalidCreds, the same answer as a forged one, and only one
	// token is still counted.
	FSimulatedClock::Advance(31.0);
	const TOnlineResult<FAuthLogin> Expired = Login(Host, LoginCredentialsType::ExternalAuth, "", FCredentialsToken(First));
	ASSERT_TRUE(Expired.IsError());
	EXPECT_EQ(Expired.GetErrorValue(), Errors::InvalidCreds());
	EXPECT_EQ(Fixture->NumExternalAuthTokens(), 1);
	EXPECT_TRUE(Login(Host, LoginCredentialsType::ExternalAuth, "", FCredentialsToken(Second)).IsOk());

	// At 91 the second token is past its end too. No login presents it this time, so the count
	// must leave out expired tokens by itself.
	FSimulatedClock::Advance(30.0);
	EXPECT_EQ(Fixture->NumExternalAuthTokens(), 0);
}
