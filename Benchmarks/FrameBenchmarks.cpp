/*
 * Measures the cost of a simulation tick when nothing is being asked of the host, for several
 * numbers of signed-in users. The host is set up completely before the measuring loop: process,
 * local players, then one login per user and backend. Each repetition then times a run of ticks
 * and a run of map look-ups back to back, and the pair's medians become the counters.
 */
#include "BenchmarkSupport.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Online/Auth.h"
#include "Online/OnlineCloud.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "Simulation/Simulation.h"

#include <memory>

// One idle frame of a host with an Epic and a Steam backend and its signed-in local users,
// beside one look-up of a plain hash map of 10,000 ids.

namespace
{
	using namespace OnlineBenchmarks;
	using namespace UE::Online;

	// A host whose NumUsers local users are signed in to both backends.
	struct FIdleHost
	{
		explicit FIdleHost(int32 NumUsers)
		{
			(void)SharedCloud();
			FGameProcessParams Params;
			Params.Name = FString::Printf("Idle%d", NumUsers);
			Params.ConfigTexts.Add({FString("Engine"), EpicAndSteamBackendsConfig});
			Process = &Simulation.AddProcess(Params);
			// Keeps the new process current for the rest of the constructor, which LogInDeveloper
			// relies on.
			FProcessScope Scope(Process->GetContext());
			UGameInstance* GameInstance = Process->GetGameInstance();
			UCommonUserSubsystem* Users = GameInstance->GetSubsystem<UCommonUserSubsystem>();
			UOnlineIntegrationState* State = GameInstance->GetSubsystem<UOnlineIntegrationSubsystem>()->GetOnlineIntegrationState();
			// Raised before further players are created; the lower bound of 1 keeps a valid player
			// limit for the run with no users.
			Users->SetMaxLocalPlayers(std::max(NumUsers, 1));
			for (int32 Index = 0; Index < NumUsers; ++Index)
			{
				if (Index > 0)
				{
					FString Error;
					GameInstance->CreateLocalPlayer(FPlatformUserId::CreateFromInternalId(Index), Error, false);
				}
				FCommonUserInitializeParams UserParams;
				UserParams.LocalPlayerIndex = Index;
				UserParams.PlatformUser = FPlatformUserId::CreateFromInternalId(Index);
				UserParams.bCanCreateNewLocalPlayer = true;
				check(Users->TryToInitializeUser(UserParams));
				for (const char* Provider : {"Epic", "Steam"})
				{
					// The shared cloud outlives each host, so the account name carries the host's
					// name as well as the provider and index, as in "Idle4_Steam_2". Hosts of
					// different sizes thus get separate accounts.
					LogInDeveloper(Simulation, *State, UserParams.PlatformUser, FName(Provider), FString::Printf("%s_%s_%d", *Params.Name, Provider, Index));
				}
			}
			// Let whatever the sign-ins started settle.
			Simulation.RunFrames(30);
		}

		FSimulation Simulation;
		FGameProcess* Process = nullptr;
	};

	void BM_IdleFrame(benchmark::State& State)
	{
		const int32 NumUsers = static_cast<int32>(State.range(0));
		FBaselineMap& Baseline = Baseline10k();
		// Built outside the measuring loop, so neither the sign-ins nor the settling frames enter
		// the figures.
		FIdleHost Host(NumUsers);
		constexpr int64 Frames = 20000;
		FPair Pair;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				const double Frame = TimePerCall(Frames, [&Host](int64) { Host.Simulation.Tick(); });
				// 400,000 look-ups, which is 40 passes over the 10,000 ids; both figures are per
				// call, so the different call counts do not skew the ratio.
				const double Map = Baseline.TimeLookups(Frames * 20);
				Pair.Add(Frame, Map);
			}
		}
		Pair.Report(State, "Frame", "HashMap");
	}
	// The argument is the number of users. One iteration suffices because the body repeats the
	// measurement itself; the library's own time covers all repetitions together, and the counters
	// hold the per-call figures.
	BENCHMARK(BM_IdleFrame)->Arg(0)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
}
