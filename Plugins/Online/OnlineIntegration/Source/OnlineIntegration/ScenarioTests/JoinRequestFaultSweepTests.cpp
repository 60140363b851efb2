#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/JoinRequestTest.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"
#include "SessionCreationSequence.h"
#include "SessionDefinition.h"
#include "SessionMigrationSequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace UE::Online;

namespace
{
	const char* const SignInEpic =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Developer))\n";

	// Runs Then once the process's first player is logged in to Epic: the status report may
	// follow the end of the sign-in sequence.
	void WhenLoggedIn(FTestProcess& Process, std::function<void()> Then)
	{
		ULocalUserInfoPrivate* User = Process.User();
		if (!User)
		{
			return;
		}
		if (User->GetLoginStatusForBackend(Process.Backend("Epic")) == ECommonUserLoginStatus::LoggedIn)
		{
			Then();
			return;
		}
		const std::shared_ptr<bool> bDone = std::make_shared<bool>(false);
		User->AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate::CreateLambda(
			[Then = std::move(Then), bDone](ULocalUserInfo* Changed, const TSharedRef<FAccountInfo>&, UOnlineIntegrationBackend* Backend)
			{
				if (!*bDone && Changed->GetLoginStatusForBackend(Backend) == ECommonUserLoginStatus::LoggedIn)
				{
					*bDone = true;
					Then();
				}
			}));
	}

	struct FInviteRoadState
	{
		uint64 SessionKey = 0;
		bool bClientSignedIn = false;
		bool bInvited = false;
	};
	std::shared_ptr<FInviteRoadState> LatestRun;

	// Once the host hosts and the client is signed in, the client's platform UI asks to join.
	void InviteWhenReady(FOnlineSweepRun& Run, const std::shared_ptr<FInviteRoadState>& State)
	{
		if (State->SessionKey == 0 || !State->bClientSignedIn || State->bInvited || !Run.FindProcess("Client"))
		{
			return;
		}
		State->bInvited = true;
		Run.GetCloud().RaiseUISessionJoinRequested("Epic", FString("client"), State->SessionKey, FString("Client"));
	}

	// The host hosts a listen session whose definition allows crossplay from Epic.
	void HostInvitableSession(FOnlineSweepRun& Run, const std::shared_ptr<FInviteRoadState>& State)
	{
		FTestProcess* Host = Run.FindProcess("Host");
		if (!Host)
		{
			return;
		}
		Run.StartCreation(*Host, FName("Invitable"),
			{{"HostingBackend", "Epic"}, {"NetDriverClassName", "/Script/Engine.IpNetDriver"},
				{"DefaultCustomSettings", "((Session.CustomAttribute.AllowedCrossPlay,(Type=Bool,BoolValue=True)),"
										  "(Session.CustomAttribute.OriginLocalPlatformName,(Type=String,StringValue=\"Epic\")))"}},
			[&Run, State](USessionCreationSequence* Creation)
		{
			const TArray<uint64> Sessions = Run.GetCloud().GetSessions("Epic");
			if (!Creation->HasErrors() && !Sessions.IsEmpty())
			{
				State->SessionKey = Sessions.Last();
				InviteWhenReady(Run, State);
			}
		});
	}

	// The host signs in to Epic and hosts a listen session whose definition allows crossplay from
	// Epic; the client signs in to Epic and accepts the platform's invite to it: privileges, the
	// resolve, the crossplay decision and the joining sequence (tracked when it is made).
	void InviteRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig Backends = FBackendConfig::ForProviders({"Epic"});
		Backends.AddProvidersTo(Run.GetCloud());
		Run.GetCloud().AddAccount("Epic", "host").Credential("Developer").PlatformUser(0, FString("Host"));
		Run.GetCloud().AddAccount("Epic", "client").Credential("Developer").PlatformUser(0, FString("Client"));
		const std::shared_ptr<FInviteRoadState> State = std::make_shared<FInviteRoadState>();
		LatestRun = State;

		UCommonUserSubsystem* HostUsers = Run.StartProcess("Host", Backends, SignInEpic).Users();
		Run.SignIn(HostUsers, FName("SignIn"), [&Run, State]()
		{
			if (FTestProcess* SignedIn = Run.FindProcess("Host"))
			{
				WhenLoggedIn(*SignedIn, [&Run, State] { HostInvitableSession(Run, State); });
			}
		});

		FTestProcess& Client = Run.StartProcess("Client", Backends, SignInEpic);
		UCommonUserSubsystem* ClientUsers = Client.Users();
		USessionTelemetryRecorder* Telemetry = Client.Keep(NewObject<USessionTelemetryRecorder>(ClientUsers));
		Telemetry->Listen(ClientUsers);
		// Sent right before the flow starts the joining sequence it just made.
		Telemetry->OnTelemetry = [&Run](EOnlineSessionFeatureType)
		{
			FTestProcess* JoiningClient = Run.FindProcess("Client");
			const UOnlineIntegrationState* ClientState = JoiningClient ? JoiningClient->State() : nullptr;
			Run.Track(ClientState ? ClientState->GetPendingSessionMigrationSequence() : nullptr);
		};
		Run.SignIn(ClientUsers, FName("SignIn"), [&Run, State]()
		{
			if (FTestProcess* SignedIn = Run.FindProcess("Client"))
			{
				WhenLoggedIn(*SignedIn, [&Run, State]
				{
					State->bClientSignedIn = true;
					InviteWhenReady(Run, State);
				});
			}
		});
	}

	void CheckJoined(FOnlineSweepRun& Run)
	{
		FTestProcess* Client = Run.FindProcess("Client");
		if (!LatestRun || !LatestRun->bInvited)
		{
			Run.Problems.Add("the client was never invited");
		}
		if (!Client || Client->GetGameInstance()->GetWorld()->GetNetMode() != NM_Client)
		{
			Run.Problems.Add("the client did not travel to the host");
		}
		if (LatestRun && !Run.GetCloud().GetSessionMembers("Epic", LatestRun->SessionKey).Contains(FString("client")))
		{
			Run.Problems.Add("the client is no member of the host's session");
		}
	}
}

TEST(JoinRequestFaultSweep, EveryCallOfTheInviteFlowFailingOrLateEndsItOnceAndLeavesNothingRooted)
{
	FOnlineSweepRoad Road{"platform invite", &InviteRoad};
	Road.CheckPlainRun = &CheckJoined;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// The invite flow's own calls are among those swept.
	for (const char* Call : {"QueryUserPrivilege", "FindSessions", "JoinSession"})
	{
		EXPECT_TRUE(Stats.Sites.ContainsByPredicate([Call](const FOnlineSweepCallSite& Site) { return Site.Process == "Client" && Site.Call == FName(Call); })) << Call;
	}
}
