#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "SessionCreationSequence.h"
#include "SessionDefinition.h"
#include "SessionInformation.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace UE::Online;

namespace
{
	const char* const SignInSequence =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Developer))\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n";

	// The host signs in to "Epic" and "Steam", then hosts a session on "Epic" mirrored on "Steam"
	// and travels to its map.
	void CreationRoad(FOnlineSweepRun& Run)
	{
		FBackendConfig Backends = FBackendConfig().Backend("EpicBackend", "Epic").BackendLine("+MirrorSessionBackends=Steam").Backend("SteamBackend", "Steam");
		Backends.AddProvidersTo(Run.GetCloud());
		for (const char* Provider : {"Epic", "Steam"})
		{
			Run.GetCloud().AddAccount(Provider, "host").DisplayName("host").Credential("Developer").PlatformUser(0);
		}
		UCommonUserSubsystem* Users = Run.StartProcess("Host", Backends, SignInSequence).Users();
		Run.SignIn(Users, FName("SignIn"), [&Run]()
		{
			FTestProcess* Host = Run.FindProcess("Host");
			if (!Host)
			{
				return;
			}
			Run.StartCreation(*Host, FName("Mirrored"), {{"HostingBackend", "Epic"}, {"bCreateMirrorSessions", "True"}});
		});
	}

	// Both sessions exist, the host's information holds them and the host is on the map.
	void CheckHosted(FOnlineSweepRun& Run)
	{
		FTestProcess* Host = Run.FindProcess("Host");
		const ULocalUserInfoPrivate* User = Host ? Host->User() : nullptr;
		const USessionInformation* Information = User ? User->GetGameSession() : nullptr;
		if (!Information || Information->GetBackends().Num() != 2)
		{
			Run.Problems.Add("the host's session information lacks the main or the mirror session");
		}
		if (Run.GetCloud().GetSessions("Epic").Num() != 1 || Run.GetCloud().GetSessions("Steam").Num() != 1)
		{
			Run.Problems.Add("the services do not hold one main and one mirror session");
		}
		if (!Host || Host->GetGameInstance()->GetWorld()->URL.Map != "/Game/Maps/Arena")
		{
			Run.Problems.Add("the host did not travel to the map");
		}
	}
}

TEST(SessionCreationFaultSweep, EveryCallFailingOrLateEndsTheCreationOnce)
{
	FOnlineSweepRoad Road{"session creation", &CreationRoad};
	Road.CheckPlainRun = &CheckHosted;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// The sign-in's calls, then the leaves, both creations and both metadata updates at least.
	EXPECT_GE(Stats.CallSites, 6);
}
