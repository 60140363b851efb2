/*
 * Checks what a privilege query answers as an account's standing changes, from signed out to
 * signed in to disconnected. A refusal comes back as an ok result holding the reasons, and an
 * error is kept for an account that is not known.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

TEST(FPrivilegesCloud, AnswersTheAccountsStanding)
{
	// A section opened again adds to the account it names.
	FOnlineCloudFixture Fixture(FString(GetTwoPlayerConfig()) + "[Account Epic alice]\nPrivilege=CanUseCrossPlay:UGCRestriction|RequiredPatchAvailable\nPrivilege=CanPlayOnline:0x4\n");
	ASSERT_TRUE(Fixture.IsConfigured());
	FProcessContext& Host = Fixture.AddProcess("Host");
	IPrivilegesPtr Privileges = Fixture.GetServices(Host, EOnlineServices::Epic)->GetPrivilegesInterface();
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	// Sends a new query on each call, so the same question can be asked again after the state
	// changes.
	auto Ask = [&](EUserPrivileges Privilege) { return Fixture.Wait(Privileges->QueryUserPrivilege({Alice, Privilege})); };

	// Not signed in here.
	EXPECT_EQ(Ask(EUserPrivileges::CanPlay).GetOkValue().PrivilegeResult, EPrivilegeResults::UserNotLoggedIn);

	ASSERT_TRUE(Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
	EXPECT_EQ(Ask(EUserPrivileges::CanPlay).GetOkValue().PrivilegeResult, EPrivilegeResults::NoFailures);
	// The two reasons joined with | in the configuration are combined into one mask, so the sum is
	// compared as a number.
	EXPECT_EQ(static_cast<uint32>(Ask(EUserPrivileges::CanUseCrossPlay).GetOkValue().PrivilegeResult), 0x81u);
	EXPECT_EQ(Ask(EUserPrivileges::CanPlayOnline).GetOkValue().PrivilegeResult, EPrivilegeResults::AgeRestrictionFailure);

	Fixture->SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::NotConnected);
	// CanPlay had no failures before, so the lost connection alone changes the answer.
	EXPECT_EQ(Ask(EUserPrivileges::CanPlay).GetOkValue().PrivilegeResult, EPrivilegeResults::NetworkConnectionUnavailable);
	EXPECT_EQ(Fixture.Wait(Privileges->QueryUserPrivilege({FAccountId(EOnlineServices::Epic, 77), EUserPrivileges::CanPlay})).GetErrorValue(), Errors::InvalidParams());
}
