/*
 * Checks which services object a process gets, which interfaces it offers and what happens when it
 * goes away. GetServices works for the current process: it makes the object on first use and
 * returns the same one after that, or null with a warning when there is no cloud or no such
 * provider. Destroying the services or ending the process signs its accounts out of the cloud.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

TEST(GetServices, EachProcessHasItsOwnServices)
{
	FOnlineCloudFixture Fixture(GetTwoPlayerConfig());
	FProcessContext& Host = Fixture.AddProcess("Host");
	FProcessContext& Client = Fixture.AddProcess("Client");
	TSharedPtr<IOnlineServices> OnHost = Fixture.GetServices(Host, EOnlineServices::Epic);
	TSharedPtr<IOnlineServices> OnClient = Fixture.GetServices(Client, EOnlineServices::Epic);
	ASSERT_TRUE(OnHost && OnClient);
	// Two processes share one cloud but not one services object. A second call from the same
	// process returns the object it already has.
	EXPECT_NE(OnHost.get(), OnClient.get());
	EXPECT_EQ(OnHost.get(), Fixture.GetServices(Host, EOnlineServices::Epic).get());
	EXPECT_EQ(OnHost->GetServicesProvider(), EOnlineServices::Epic);

	// Default and Platform reach the configured providers.
	EXPECT_EQ(Fixture.GetServices(Host, EOnlineServices::Default).get(), OnHost.get());
	// With this configuration Default leads to Epic and Platform to Steam, so the two aliases can
	// reach different providers.
	EXPECT_EQ(Fixture.GetServices(Host, EOnlineServices::Platform)->GetServicesProvider(), EOnlineServices::Steam);
	// IsLoaded looks at the current process, so a scope has to be open. The instance name is part
	// of the lookup: loading the unnamed one does not load "Other".
	FProcessScope Scope(Host);
	EXPECT_TRUE(IsLoaded(EOnlineServices::Epic));
	EXPECT_FALSE(IsLoaded(EOnlineServices::Epic, FName("Other")));
}

TEST(GetServices, IsNullForAProviderTheCloudLacks)
{
	FOnlineCloudFixture Fixture(GetTwoPlayerConfig());
	FProcessContext& Host = Fixture.AddProcess("Host");
	FLogCapture Capture;
	EXPECT_FALSE(Fixture.GetServices(Host, EOnlineServices::PSN));
	EXPECT_TRUE(Capture.Contains(FName("LogOnlineServices"), ELogVerbosity::Warning, "GetServices(PSN): the online cloud has no such provider"));
	EXPECT_FALSE(Fixture.GetServices(Host, EOnlineServices::None));
}

TEST(GetServices, IsNullWithoutAnActiveCloud)
{
	// A bare process context with no fixture, so no cloud is active when GetServices is called.
	FProcessContext Process("Lonely");
	FProcessScope Scope(Process);
	FLogCapture Capture;
	EXPECT_FALSE(GetServices(EOnlineServices::Epic));
	EXPECT_TRUE(Capture.Contains(FName("LogOnlineServices"), ELogVerbosity::Warning, "GetServices(Epic): no online cloud is active in this run"));
}

TEST(GetServices, OffersOnlyTheProvidersInterfaces)
{
	// Epic lists two interfaces and offers just those, while None turns them all off.
	FOnlineCloudFixture Fixture(TEXT("[Provider Epic]\nInterfaces=Auth,Sessions\n[Provider Null]\nInterfaces=None\n"));
	FProcessContext& Host = Fixture.AddProcess("Host");
	TSharedPtr<IOnlineServices> Epic = Fixture.GetServices(Host, EOnlineServices::Epic);
	EXPECT_TRUE(Epic->GetAuthInterface());
	EXPECT_TRUE(Epic->GetSessionsInterface());
	EXPECT_FALSE(Epic->GetConnectivityInterface());
	EXPECT_FALSE(Epic->GetPresenceInterface());

	TSharedPtr<IOnlineServices> Null = Fixture.GetServices(Host, EOnlineServices::Null);
	// A provider without interfaces still has a services object. Only its getters answer null.
	ASSERT_TRUE(Null);
	for (const bool bHas : {Null->GetAuthInterface() != nullptr, Null->GetConnectivityInterface() != nullptr, Null->GetUserInfoInterface() != nullptr,
			 Null->GetSocialInterface() != nullptr, Null->GetPresenceInterface() != nullptr, Null->GetPrivilegesInterface() != nullptr,
			 Null->GetStatsInterface() != nullptr, Null->GetSessionsInterface() != nullptr, Null->GetExternalUIInterface() != nullptr,
			 Null->GetTitleFileInterface() != nullptr})
	{
		EXPECT_FALSE(bHas);
	}
}

TEST(GetServices, ServicesOfAnEndedProcessLeaveTheRun)
{
	FOnlineCloudFixture Fixture(GetTwoPlayerConfig());
	FProcessContext& Client = Fixture.AddProcess("Client");
	ASSERT_TRUE(Fixture.Login(Client, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
	// Holding the interface keeps its services object usable after the process is removed.
	IAuthPtr Auth = Fixture.GetServices(Client, EOnlineServices::Epic)->GetAuthInterface();
	EXPECT_TRUE(Fixture->IsLoggedIn("Epic", "bob"));

	Fixture.RemoveProcess("Client");
	// The interface still held keeps a services object that no longer takes part.
	EXPECT_FALSE(Fixture->IsLoggedIn("Epic", "bob"));
	TOnlineAsyncOpHandle<FAuthLogin> Handle = Auth->Login(FAuthLogin::Params{FPlatformUserId::CreateFromInternalId(0), LoginCredentialsType::AccountPortal});
	// The refused login is complete as soon as it is returned, with no ticking. That is required
	// before the result is dereferenced.
	ASSERT_TRUE(Handle.IsComplete());
	EXPECT_EQ(Handle.TryGetResult()->GetErrorValue(), Errors::NotConfigured());
}

TEST(GetServices, DestroyServiceSignsTheProcessOut)
{
	FOnlineCloudFixture Fixture(GetTwoPlayerConfig());
	FProcessContext& Host = Fixture.AddProcess("Host");
	// Fetching the Steam services is enough to sign alice_steam in, with no login call. Keeping
	// this pointer also means the replacement made later cannot reuse the address, so comparing
	// the two pointers is meaningful.
	TSharedPtr<IOnlineServices> Steam = Fixture.GetServices(Host, EOnlineServices::Steam);
	EXPECT_TRUE(Fixture->IsLoggedIn("Steam", "alice_steam", "Host"));
	{
		FProcessScope Scope(Host);
		// Acts on the current process, hence the scope. The pointer still held outside does not
		// keep the account signed in.
		DestroyService(EOnlineServices::Steam);
		EXPECT_FALSE(IsLoaded(EOnlineServices::Steam));
	}
	EXPECT_FALSE(Fixture->IsLoggedIn("Steam", "alice_steam"));
	// A new one starts as the first did.
	EXPECT_NE(Fixture.GetServices(Host, EOnlineServices::Steam).get(), Steam.get());
	// The replacement signs the account in again by itself.
	EXPECT_TRUE(Fixture->IsLoggedIn("Steam", "alice_steam", "Host"));
}
