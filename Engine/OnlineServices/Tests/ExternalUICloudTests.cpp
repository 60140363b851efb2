/*
 * Checks that the external UI calls succeed for an account signed in on the calling process and
 * fail with NotLoggedIn for one that is not. Alice is signed in first, and the calls are then made
 * inside Host's process scope.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

TEST(FExternalUICloud, ScreensOpenForSignedInAccounts)
{
	FOnlineCloudFixture Fixture(GetTwoPlayerConfig());
	FProcessContext& Host = Fixture.AddProcess("Host");
	const FAccountId Alice = Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal);
	FProcessScope Scope(Host);
	IExternalUIPtr ExternalUI = Fixture.GetServices(Host, EOnlineServices::Epic)->GetExternalUIInterface();
	// Bob exists in the cloud but is never signed in here, so he can be the target of a profile
	// but not the caller.
	const FAccountId Bob = Fixture->GetAccountId("Epic", "bob");
	EXPECT_TRUE(Fixture.Wait(ExternalUI->ShowFriendsUI({Alice})).IsOk());
	EXPECT_TRUE(Fixture.Wait(ExternalUI->ShowInviteUI({Alice})).IsOk());
	EXPECT_TRUE(Fixture.Wait(ExternalUI->ShowUserProfile({Alice, Bob})).IsOk());
	EXPECT_EQ(Fixture.Wait(ExternalUI->ShowFriendsUI({Bob})).GetErrorValue(), Errors::NotLoggedIn());
	EXPECT_EQ(Fixture->CountCalls("Epic", "ShowInviteUI"), 1);
}
