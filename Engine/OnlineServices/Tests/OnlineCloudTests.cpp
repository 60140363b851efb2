/*
 * Exercises the controls a test has over the simulated cloud: when calls complete, which of them
 * fail or are held back, what is recorded and which events are raised. Most tests set a rule on
 * the cloud through Fixture->, start a portal login in one of two processes, and then tick, wait
 * or release before they look at the handle. Rules stay in force until they are used up or
 * cleared, so the order of setting a rule and starting a call decides the outcome.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

namespace
{
	// GoogleTest builds a new object for each test, so rules, logins and the call log do not carry
	// over. Fixture must stay the first member, because Host and Client are initialised from it in
	// order of declaration.
	struct FOnlineCloudTest : ::testing::Test
	{
		FOnlineCloudFixture Fixture{GetTwoPlayerConfig()};
		FProcessContext& Host = Fixture.AddProcess("Host");
		FProcessContext& Client = Fixture.AddProcess("Client");

		// Starts the login of platform user 0 and returns without waiting; the caller decides how
		// it completes. The process scope covers only the call itself. With the two-player
		// configuration this signs in alice on Host and bob on Client.
		TOnlineAsyncOpHandle<FAuthLogin> StartPortalLogin(FProcessContext& Process)
		{
			FProcessScope Scope(Process);
			return Fixture.GetServices(Process, EOnlineServices::Epic)->GetAuthInterface()->Login(
				FAuthLogin::Params{FPlatformUserId::CreateFromInternalId(0), LoginCredentialsType::AccountPortal});
		}
	};
}

TEST_F(FOnlineCloudTest, CallsCompleteOnTheNextTickOfTheirOwnProcess)
{
	TOnlineAsyncOpHandle<FAuthLogin> Handle = StartPortalLogin(Host);
	// Ticking the other process must not move Host's call along.
	Fixture.Tick(Client);
	EXPECT_FALSE(Handle.IsComplete());
	Fixture.Tick(Host);
	EXPECT_TRUE(Handle.IsComplete());
}

TEST_F(FOnlineCloudTest, CallsCanCompleteInsideTheCall)
{
	Fixture->SetCallTiming("Epic", EOnlineCallTiming::InCall);
	EXPECT_TRUE(StartPortalLogin(Host).IsComplete());

	// Per call kind: only the named call completes at once.
	Fixture->SetCallTiming("Epic", EOnlineCallTiming::NextTick);
	// A timing set for a named call takes precedence over the timing of its provider.
	Fixture->SetCallTiming("Epic", "Logout", EOnlineCallTiming::InCall);
	FProcessScope Scope(Host);
	IAuthPtr Auth = Fixture.GetServices(Host, EOnlineServices::Epic)->GetAuthInterface();
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	EXPECT_TRUE(Auth->Logout(FAuthLogout::Params{Alice}).IsComplete());
	EXPECT_FALSE(StartPortalLogin(Host).IsComplete());
}

TEST_F(FOnlineCloudTest, CallsCompletedInsideTheCallRaiseTheirEventsThereToo)
{
	Fixture->SetCallTiming("Epic", EOnlineCallTiming::InCall);
	FProcessScope Scope(Host);
	// The recorder has to be attached before the login, because the event is raised before Login
	// returns.
	TOnlineEventRecorder<FAuthLoginStatusChanged> Events(Fixture.GetServices(Host, EOnlineServices::Epic)->GetAuthInterface()->OnLoginStatusChanged());
	StartPortalLogin(Host);
	EXPECT_EQ(Events.Num(), 1);
}

TEST_F(FOnlineCloudTest, FailedCallsCompleteWithTheChosenErrorAndChangeNothing)
{
	// The last argument is how many calls the rule fails; after one it no longer applies.
	Fixture->FailCalls("Epic", "Login", Errors::TooManyRequests().WithDetails(FString("slow down")), 1);
	TOnlineAsyncOpHandle<FAuthLogin> First = StartPortalLogin(Host);
	Fixture.Tick(Host);
	ASSERT_TRUE(First.IsComplete());
	// Errors compare equal whatever their details, so the added text shows only in the log string.
	EXPECT_EQ(First.TryGetResult()->GetErrorValue(), Errors::TooManyRequests());
	EXPECT_EQ(First.TryGetResult()->GetErrorValue().GetLogString(), FString("Common.TooManyRequests (slow down)"));
	// A failed call leaves no effect behind: alice is not signed in.
	EXPECT_FALSE(Fixture->IsLoggedIn("Epic", "alice"));

	// The rule was used up.
	TOnlineAsyncOpHandle<FAuthLogin> Second = StartPortalLogin(Host);
	Fixture.Tick(Host);
	EXPECT_TRUE(Second.TryGetResult()->IsOk());
}

TEST_F(FOnlineCloudTest, FaultRulesMatchProviderCallAndProcess)
{
	// NAME_None matches any provider, -1 keeps the rule from being used up, and the process name
	// leaves Host's logins alone.
	Fixture->FailCalls(NAME_None, "Login", Errors::NoConnection(), -1, "Client");
	EXPECT_TRUE(Fixture.Wait(StartPortalLogin(Host)).IsOk());
	for (int32 Attempt = 0; Attempt < 3; ++Attempt)
	{
		EXPECT_EQ(Fixture.Wait(StartPortalLogin(Client)).GetErrorValue(), Errors::NoConnection());
	}
	Fixture->ClearFailures();
	EXPECT_TRUE(Fixture.Wait(StartPortalLogin(Client)).IsOk());
}

TEST_F(FOnlineCloudTest, ImmediateCallsCanFailToo)
{
	Fixture->FailCalls("Epic", "GetConnectionStatus", Errors::Unknown(), 1);
	FProcessScope Scope(Host);
	IConnectivityPtr Connectivity = Fixture.GetServices(Host, EOnlineServices::Epic)->GetConnectivityInterface();
	// This call returns its result directly instead of a handle, so the fault shows without a
	// tick. The rule is then spent, and the same call below gets the real status.
	EXPECT_EQ(Connectivity->GetConnectionStatus({}).GetErrorValue(), Errors::Unknown());
	EXPECT_EQ(Connectivity->GetConnectionStatus({}).GetOkValue().Status, EOnlineServicesConnectionStatus::Connected);
}

TEST_F(FOnlineCloudTest, HeldCallsWaitForTheTest)
{
	Fixture->HoldCalls("Epic", "Login");
	TOnlineAsyncOpHandle<FAuthLogin> OnHost = StartPortalLogin(Host);
	TOnlineAsyncOpHandle<FAuthLogin> OnClient = StartPortalLogin(Client);
	// Ticks would complete ordinary calls but have no effect on held ones.
	Fixture.Tick(5);
	EXPECT_FALSE(OnHost.IsComplete());
	EXPECT_EQ(Fixture->NumHeldCalls("Epic", "Login"), 2);
	// The effect of a call is held back along with its completion.
	EXPECT_FALSE(Fixture->IsLoggedIn("Epic", "alice"));

	TArray<FString> Order;
	OnHost.OnComplete([&Order](const TOnlineResult<FAuthLogin>&) { Order.Add("host"); });
	OnClient.OnComplete([&Order](const TOnlineResult<FAuthLogin>&) { Order.Add("client"); });
	// Releasing completes the calls before it returns, in the order they were made, so Order can
	// be checked without a tick.
	EXPECT_EQ(Fixture->ReleaseHeldCalls("Epic", "Login"), 2);
	EXPECT_EQ(Order, TArray<FString>({"host", "client"}));
	EXPECT_TRUE(OnHost.TryGetResult()->IsOk());
	EXPECT_TRUE(Fixture->IsLoggedIn("Epic", "bob", "Client"));

	// Still holding new calls until told to stop.
	FProcessScope Scope(Host);
	IAuthPtr Auth = Fixture.GetServices(Host, EOnlineServices::Epic)->GetAuthInterface();
	// The hold names only Login, so this logout goes through. Alice has to be signed out here for
	// the later check that the cancelled login did not sign her in.
	EXPECT_TRUE(Fixture.Wait(Auth->Logout(FAuthLogout::Params{Fixture->GetAccountId("Epic", "alice")})).IsOk());
	TOnlineAsyncOpHandle<FAuthLogin> Held = StartPortalLogin(Host);
	// Ends the holding of new calls only; the login already held stays held until it is released.
	Fixture->StopHolding();
	EXPECT_EQ(Fixture->NumHeldCalls(), 1);
	// With an error given, the released calls complete with it and do not take effect. The two
	// NAME_None arguments match any provider and any call.
	EXPECT_EQ(Fixture->ReleaseHeldCalls(NAME_None, NAME_None, Errors::Cancelled()), 1);
	EXPECT_EQ(Held.TryGetResult()->GetErrorValue(), Errors::Cancelled());
	EXPECT_FALSE(Fixture->IsLoggedIn("Epic", "alice"));
	EXPECT_TRUE(Fixture.Wait(StartPortalLogin(Host)).IsOk());
}

TEST_F(FOnlineCloudTest, HeldCallOfAnEndedProcessNeverCompletes)
{
	Fixture->HoldCalls("Epic", "Login", "Client");
	TOnlineAsyncOpHandle<FAuthLogin> Handle = StartPortalLogin(Client);
	Fixture.RemoveProcess("Client");
	// The call is still counted as released, but its process has ended, so it neither completes
	// nor signs bob in.
	EXPECT_EQ(Fixture->ReleaseHeldCalls(), 1);
	EXPECT_FALSE(Handle.IsComplete());
	EXPECT_FALSE(Fixture->IsLoggedIn("Epic", "bob"));
}

TEST_F(FOnlineCloudTest, EveryCallIsRecorded)
{
	Fixture.Wait(StartPortalLogin(Host));
	FProcessScope Scope(Host);
	Fixture.GetServices(Host, EOnlineServices::Epic)->GetConnectivityInterface()->GetConnectionStatus({});
	const TArray<FOnlineCallRecord> Logins = Fixture->FindCalls("Epic", "Login");
	ASSERT_EQ(Logins.Num(), 1);
	EXPECT_EQ(Logins[0].Process, FString("Host"));
	// Empty fields appear in the text as well, so the expected string has to include them.
	EXPECT_EQ(Logins[0].GetParams(), FString("PlatformUserId=0 CredentialsType=AccountPortal CredentialsId= CredentialsToken=Text:<empty>"));
	EXPECT_EQ(Fixture->CountCalls("Epic", "GetConnectionStatus", "Host"), 1);
	// Client was added but made no calls, and adding a process does not record one.
	EXPECT_EQ(Fixture->CountCalls(NAME_None, NAME_None, "Client"), 0);
	Fixture->ClearCallLog();
	EXPECT_TRUE(Fixture->GetCallLog().IsEmpty());
}

TEST_F(FOnlineCloudTest, NetworkCallsFailWhileTheProcessIsNotConnected)
{
	Fixture->SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::NotConnected, "Host");
	// No fault rule is set; the connection status alone makes the login fail, and only in Host.
	EXPECT_EQ(Fixture.Wait(StartPortalLogin(Host)).GetErrorValue(), Errors::NoConnection());
	EXPECT_TRUE(Fixture.Wait(StartPortalLogin(Client)).IsOk());
	// Without a process name the status applies to the whole provider, which brings Host back as
	// well.
	Fixture->SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::Connected);
	EXPECT_TRUE(Fixture.Wait(StartPortalLogin(Host)).IsOk());
}

TEST_F(FOnlineCloudTest, TestsCanRaiseAnyEventInOneProcess)
{
	FProcessScope Scope(Host);
	ISocialPtr Social = Fixture.GetServices(Host, EOnlineServices::Epic)->GetSocialInterface();
	TOnlineEventRecorder<FRelationshipUpdated> Events(Social->OnRelationshipUpdated());
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	const FAccountId Bob = Fixture->GetAccountId("Epic", "bob");
	// The event is delivered inside RaiseEvent, with no tick. The value 7 is passed through
	// unchanged, so a test can feed its listeners values outside the usual ones.
	Fixture->RaiseEvent(Host, "Epic", FRelationshipUpdated{Alice, Bob, ERelationship::NotFriend, static_cast<ERelationship>(7)});
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(static_cast<uint8>(Events.Last().NewRelationship), 7);

	FLogCapture Capture;
	// Host has no PSN services to raise the event on, which is logged as an error and otherwise
	// ignored.
	Fixture->RaiseEvent(Host, "PSN", FRelationshipUpdated{});
	EXPECT_TRUE(Capture.Contains(FName("LogOnlineServices"), ELogVerbosity::Error, "FOnlineCloud::RaiseEvent: process 'Host' has no 'PSN' services"));
}

TEST_F(FOnlineCloudTest, CallsMadeFromCompletionsInsideTheCallRunToo)
{
	// A provider that completes inside the call, and a caller that chains its next call from the
	// completion and drops its subscription from inside the event it receives.
	Fixture->SetCallTiming("Epic", EOnlineCallTiming::InCall);
	FProcessScope Scope(Host);
	TSharedPtr<IOnlineServices> Services = Fixture.GetServices(Host, EOnlineServices::Epic);
	TArray<FString> Steps;
	// Held through a pointer so that the listener can drop its own subscription. The lambda
	// captures Subscription by reference while it is still being initialised, which works because
	// the listener first runs during the Login below.
	TUniquePtr<FOnlineEventDelegateHandle> Subscription = MakeUnique<FOnlineEventDelegateHandle>(
		Services->GetAuthInterface()->OnLoginStatusChanged().Add([&](const FAuthLoginStatusChanged&)
		{
			Steps.Add("event");
			Subscription.reset();
		}));
	// Login has already completed when OnComplete is attached, so the callback runs at once, and
	// the CreateSession inside it does the same.
	Services->GetAuthInterface()->Login({FPlatformUserId::CreateFromInternalId(0), LoginCredentialsType::AccountPortal}).OnComplete([&](const TOnlineResult<FAuthLogin>& Login)
	{
		Steps.Add("login");
		const FAccountId Alice = Login.GetOkValue().AccountInfo->AccountId;
		Services->GetSessionsInterface()->CreateSession({Alice, NAME_GameSession}).OnComplete([&](const TOnlineResult<FCreateSession>& Created)
		{
			Steps.Add(Created.IsOk() ? "created" : "failed");
		});
	});
	// Completed inside the call: the event came before the callback could be attached.
	EXPECT_EQ(Steps, TArray<FString>({"event", "login", "created"}));
	// The reset inside the listener removed it from the event, even though the event was being
	// raised at the time.
	EXPECT_EQ(Services->GetAuthInterface()->OnLoginStatusChanged().NumListeners(), 0);
	EXPECT_EQ(Fixture->GetSessions("Epic").Num(), 1);
}
