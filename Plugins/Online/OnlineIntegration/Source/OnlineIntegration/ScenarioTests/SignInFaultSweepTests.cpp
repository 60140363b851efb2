
#include "CommonUserSubsystem.h"
#include "CoreTestSupport/TestImages.h"
#include "Engine/GameInstance.h"
#include "LocalUserInfo.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "OnlineUserBackendLink.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace UE::Online;

namespace
{
	const char* const SignInSequence =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(ExternalAuth),ExternalAuthTokenServiceProvider=Steam,ExternalAuthTokenPayload=Epic)\n";

	void AddPlayer(FOnlineCloud& Cloud, const FString& Name, int32 PlatformUser)
	{
		const FString SteamName = Name + "_steam";
		Cloud.AddAccount("Steam", SteamName).DisplayName(SteamName).Credential("Developer").PlatformUser(PlatformUser).Avatar(GetOrangeJpeg());
		Cloud.AddAccount("Epic", Name).DisplayName(Name).PlatformUser(PlatformUser).AcceptExternalAuth("Steam", SteamName).Avatar(GetOrangeJpeg());
	}

	// Two local players sign in to Steam, then to Epic with a token from Steam; each login asks
	// for the player's own user info and avatar.
	void SignInRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig Backends = FBackendConfig::ForProviders({"Steam", "Epic"});
		Backends.AddProvidersTo(Run.GetCloud());
		AddPlayer(Run.GetCloud(), "alice", 0);
		AddPlayer(Run.GetCloud(), "bob", 1);
		UCommonUserSubsystem* Users = Run.StartProcess("Host", Backends, SignInSequence).Users();
		for (int32 PlatformUser = 0; PlatformUser < 2; ++PlatformUser)
		{
			Run.SignIn(Users, FName("SignIn"), {}, PlatformUser);
		}
	}

	// Both players end on both backends with their names and avatars.
	void CheckSignedIn(FOnlineSweepRun& Run)
	{
		UCommonUserSubsystem* Users = Run.FindProcess("Host")->Users();
		for (int32 Index = 0; Index < 2; ++Index)
		{
			const ULocalUserInfo* User = Users->GetUserInfoForLocalPlayerIndex(Index);
			for (int32 Backend = 0; User && Backend < 2; ++Backend)
			{
				const UOnlineUserBackendLink* Link = User->GetBackendByIndex(Backend);
				if (!Link || Link->GetLoginStatus() != ECommonUserLoginStatus::LoggedIn || Link->GetNickname().IsEmpty() || !Link->GetAvatar().Texture2D)
				{
					Run.Problems.Add(FString::Printf("player %d is not signed in with name and avatar on backend %d", Index, Backend));
				}
			}
			if (!User)
			{
				Run.Problems.Add(FString::Printf("no local user %d", Index));
			}
		}
	}
}

TEST(SignInFaultSweep, EveryCallFailingOrLateLeavesNothingBehind)
{
	FOnlineSweepRoad Road{"sign-in", &SignInRoad};
	Road.CheckPlainRun = &CheckSignedIn;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// Both backends' logins, the token, user info and avatars, the title file at least.
	EXPECT_GE(Stats.CallSites, 10);
}
