/*
 * Signs alice in on a simulated Epic backend, has her query her friends, and sweeps that run with
 * calls failing or late. FriendsRoad builds the cloud accounts and relationships before the host
 * process starts, then starts the sign-in; the login change in turn starts the friends query.
 * CheckFriends looks at the end state of the plain run through the same process name, "Host", and
 * platform user 0. Both report through Run.Problems instead of asserting.
 */
#include "CommonUserSubsystem.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAsyncOperation.h"
#include "OnlineFriend.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "OnlineUserBackendLink.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace UE::Online;

namespace
{
	const char* const SignInSequence =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Developer))\n";

	// alice signs in on Epic and, as a game does once she is in, asks for her friends: bob and
	// carol come from the relationship updates with their user info and presence; dave is
	// blocked.
	void FriendsRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig Backends = FBackendConfig::ForProviders({"Epic"});
		Backends.AddProvidersTo(Run.GetCloud());
		FOnlineCloud& Cloud = Run.GetCloud();
		Cloud.AddAccount("Epic", "alice").DisplayName("alice").Credential("Developer").PlatformUser(0);
		for (const char* Name : {"bob", "carol", "dave"})
		{
			Cloud.AddAccount("Epic", Name).DisplayName(Name);
		}
		Cloud.MakeFriends("Epic", "alice", "bob");
		Cloud.SendFriendInvite("Epic", "carol", "alice");
		Cloud.Block("Epic", "alice", "dave");

		FTestProcess& Host = Run.StartProcess("Host", Backends, SignInSequence);
		ULocalUserInfoPrivate* User = Host.InitializeUser(0, 0);
		if (!User)
		{
			Run.Problems.Add("no local user");
			return;
		}
		// Bound before SignIn starts, so the change to LoggedIn cannot be missed.
		User->AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate::CreateLambda(
			[](ULocalUserInfo* LocalUser, const TSharedRef<FAccountInfo>& Account, UOnlineIntegrationBackend*)
		{
			if (Account->LoginStatus == ELoginStatus::LoggedIn)
			{
				LocalUser->QueryFriendsAll();
			}
		}));
		UCommonUserSubsystem* Users = Host.Users();
		Run.SignIn(Users, FName("SignIn"));
	}

	void CheckFriends(FOnlineSweepRun& Run)
	{
		UCommonUserSubsystem* Users = Run.FindProcess("Host")->Users();
		const ULocalUserInfo* User = Users->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(0));
		// Bob's friendship and carol's unanswered invite each count as an entry, blocked dave does
		// not, hence 2. Returning here also keeps a null User from the checks below.
		if (!User || User->GetFriends().Num() != 2)
		{
			Run.Problems.Add("alice does not have her two friends");
			return;
		}
		for (const UOnlineFriend* Friend : User->GetFriends())
		{
			if (Friend->GetPresenceMap().IsEmpty())
			{
				Run.Problems.Add("a friend has no presence");
			}
		}
		// Friends are rooted while their queries run, so a count above 0 means one was not
		// released.
		if (User->NumRootedFriends() != 0)
		{
			Run.Problems.Add("a friend is still held in the root set");
		}
	}
}

TEST(FriendsFaultSweep, EveryFriendsCallFailingOrLateLeavesNothingBehind)
{
	FOnlineSweepRoad Road{"friends", [](FOnlineSweepRun& Run)
	{
		FriendsRoad(Run);
	}};
	Road.CheckPlainRun = &CheckFriends;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// The login, the friends and blocked queries, user info, avatars and presence at least.
	EXPECT_GE(Stats.CallSites, 5);
}
