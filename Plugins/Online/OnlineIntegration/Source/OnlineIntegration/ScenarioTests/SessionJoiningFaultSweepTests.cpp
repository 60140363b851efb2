/*
 * Drives a complete hosting and joining flow between two processes and hands it to the fault
 * sweep, which repeats it with calls failing or arriving late. The host's creation and the
 * client's sign-in run independently, and whichever ends last starts the join through a shared
 * state object. Callbacks look up their process again by name instead of holding on to it, and
 * they give up quietly when an earlier step did not deliver. The check for a run without faults
 * reads the same state to see that the client joined and travelled.
 */
#include "CommonSessionStatics.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfo.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "SessionCreationSequence.h"
#include "SessionDefinition.h"
#include "SessionInformation.h"
#include "SessionJoiningSequence.h"
#include "SessionMigrationSequence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace UE::Online;

namespace
{
	const char* const SignInBoth =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Developer))\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n";

	// Held by shared pointer in the callbacks, since they run long after the function that set
	// them up has returned.
	struct FJoinRoadState
	{
		// Stays empty until the host's creation has produced its Epic session, so it doubles as
		// the sign that the host is ready.
		FString MainIdText;
		bool bClientSignedIn = false;
		bool bResolveStarted = false;
		bool bJoined = false;
	};
	// The check receives only the run, so the state of the most recent road is kept here. Each
	// road replaces it, which keeps results of an earlier run out of the check.
	std::shared_ptr<FJoinRoadState> LatestRun;

	// Once the host hosts and the client is signed in, the client resolves the main session and
	// joins it.
	void JoinWhenReady(FOnlineSweepRun& Run, const std::shared_ptr<FJoinRoadState>& State)
	{
		FTestProcess* Client = Run.FindProcess("Client");
		// Called from both sides, in either order. The first call finds the other half missing and
		// returns; the second goes on, and the started flag keeps it to one resolve per run.
		if (!Client || State->MainIdText.IsEmpty() || !State->bClientSignedIn || State->bResolveStarted)
		{
			return;
		}
		State->bResolveStarted = true;
		FProcessScope InClient = Client->Scope();
		Client->GetSubsystem<UCommonSessionSubsystem>()->ResolveOnlineSession(Client->User(), UCommonSessionSubsystem::MakeOnlineSessionId(State->MainIdText))
			.Next([&Run, State](USessionInformation* Information)
		{
			FTestProcess* JoiningClient = Run.FindProcess("Client");
			if (!Information || !JoiningClient)
			{
				return;
			}
			// Made and started in two steps, so that a join refused at its start is tracked too.
			FSessionJoinParams Params;
			Params.Player = JoiningClient->GetGameInstance()->GetWorld()->GetFirstPlayerController();
			Params.OnlineSession = Information;
			USessionJoiningSequence* Join = JoiningClient->GetSubsystem<UCommonSessionSubsystem>()->CreateSessionJoiningSequence(Params);
			Run.Track(Join);
			if (Join)
			{
				// Attached before the start, because a join can finish inside its own start and
				// the flag would then never be set.
				Join->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([State, Join](UOnlineAsyncOperation*) { State->bJoined = !Join->HasErrors(); }));
				Join->Start();
			}
		});
	}

	// The host signs in and hosts a session on Epic mirrored on Steam; the client signs in to
	// both, resolves the session and joins it.
	void JoinRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig HostBackends = FBackendConfig().Backend("EpicBackend", "Epic").BackendLine("+MirrorSessionBackends=Steam").Backend("SteamBackend", "Steam");
		HostBackends.AddProvidersTo(Run.GetCloud());
		for (const char* Provider : {"Epic", "Steam"})
		{
			Run.GetCloud().AddAccount(Provider, FString("host-") + Provider).Credential("Developer").PlatformUser(0, FString("Host"));
			Run.GetCloud().AddAccount(Provider, FString("client-") + Provider).Credential("Developer").PlatformUser(0, FString("Client"));
		}
		const std::shared_ptr<FJoinRoadState> State = std::make_shared<FJoinRoadState>();
		LatestRun = State;

		UCommonUserSubsystem* HostUsers = Run.StartProcess("Host", HostBackends, SignInBoth).Users();
		Run.SignIn(HostUsers, FName("SignIn"), [&Run, State]()
		{
			FTestProcess* Host = Run.FindProcess("Host");
			if (!Host)
			{
				return;
			}
			Run.StartCreation(*Host, FName("Mirrored"), {{"HostingBackend", "Epic"}, {"bCreateMirrorSessions", "True"}, {"NetDriverClassName", "/Script/Engine.IpNetDriver"}},
				[&Run, State](USessionCreationSequence* Creation)
			{
				// A creation can end without an Epic session when a call was made to fail. The id
				// then stays empty and the client never begins to resolve.
				const TSharedRef<const ISession>* Main = Creation->GetCreatedSessions().Find(FName("Epic"));
				if (Main)
				{
					State->MainIdText = UCommonSessionSubsystem::OnlineSessionIdToString((*Main)->GetSessionId());
					JoinWhenReady(Run, State);
				}
			});
		});

		// The client's configuration has no mirror line: it finds the Steam session through the
		// main one that it resolves.
		UCommonUserSubsystem* ClientUsers = Run.StartProcess("Client", FBackendConfig::ForProviders({"Epic", "Steam"}), SignInBoth).Users();
		Run.SignIn(ClientUsers, FName("SignIn"), [&Run, State]()
		{
			State->bClientSignedIn = true;
			JoinWhenReady(Run, State);
		});
	}

	void CheckJoined(FOnlineSweepRun& Run)
	{
		if (!LatestRun || !LatestRun->bJoined)
		{
			Run.Problems.Add("the client did not join without errors");
		}
		FTestProcess* Client = Run.FindProcess("Client");
		if (!Client || Client->GetGameInstance()->GetWorld()->GetNetMode() != NM_Client)
		{
			Run.Problems.Add("the client did not travel to the host");
		}
	}
}

TEST(SessionJoiningFaultSweep, EveryCallFailingOrLateEndsTheJoinOnce)
{
	FOnlineSweepRoad Road{"session joining", &JoinRoad};
	Road.CheckPlainRun = &CheckJoined;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// A lower bound, not an exact count. It catches a road that stops early and would leave the
	// join's calls unswept.
	EXPECT_GE(Stats.CallSites, 10);
}
