/*
 * Measures a whole two-service sign-in, from enqueueing to an idle queue, in a game process made
 * afresh for each repetition and removed afterwards. The accounts are set up once in the shared
 * cloud, before the loop. Each repetition ticks the simulation until the subsystem reports no
 * sequence in progress, stores its call, frame and allocation counts, and pairs its time with a
 * baseline look-up.
 */
#include "BenchmarkSupport.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Online/OnlineCloud.h"
#include "OnlineAuthenticationSequence.h"
#include "Simulation/Simulation.h"

// One sign-in as the demo makes it: Steam with a developer credential, then Epic with an
// external-auth token from Steam, from enqueueing the sequence to its finish, beside one look-up
// of a plain hash map of 10,000 ids.

namespace
{
	using namespace OnlineBenchmarks;
	using namespace UE::Online;

	void BM_SignIn(benchmark::State& State)
	{
		FOnlineCloud& Cloud = SharedCloud();
		Cloud.AddAccount(FName("Steam"), FString("bench_steam")).Credential(LoginCredentialsType::Developer, FString()).PlatformUser(0, FString("SignIn"));
		Cloud.AddAccount(FName("Epic"), FString("bench_epic")).Credential(LoginCredentialsType::AccountPortal, FString()).PlatformUser(0, FString("SignIn"))
			.AcceptExternalAuth(FName("Steam"), FString("bench_steam"));
		FBaselineMap& Baseline = Baseline10k();
		FSimulation Simulation;
		FPair Pair;
		std::vector<double> Calls;
		std::vector<double> Frames;
		std::vector<double> Allocations;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions * 3; ++Repetition)
			{
				FGameProcessParams Params;
				Params.Name = "SignIn";
				Params.ConfigTexts.Add({FString("Engine"), SignInConfig});
				FGameProcess& Process = Simulation.AddProcess(Params);
				double SignInNs = 0.0;
				{
					FProcessScope Scope(Process.GetContext());
					UCommonUserSubsystem* Users = Process.GetGameInstance()->GetSubsystem<UCommonUserSubsystem>();
					// The strong pointer keeps the sequence alive through the ticks, so the check
					// below can still read its result.
					const TStrongObjectPtr<UOnlineAsyncOperation> Sequence(Users->CreateAuthenticationSequence(FPlatformUserId::CreateFromInternalId(0), FName("BenchSignIn"), false));
					// Calls made while the process was starting are subtracted later and do not
					// count towards the sign-in.
					const int32 CallsBefore = Cloud.CountCalls(NAME_None, NAME_None, Params.Name);
					int32 Frame = 0;
					const int64 AllocationsBefore = AllocationCount();
					// The whole sign-in is timed as one call. The limit of 300 frames ends the
					// wait for a sequence that hangs, which the check on IsFinished then catches.
					SignInNs = TimePerCall(1, [&](int64)
					{
						Users->EnqueueAuthenticationSequence(Sequence.Get());
						while (Users->IsProcessingAuthenticationSequences() && Frame < 300)
						{
							Simulation.Tick();
							++Frame;
						}
					});
					Allocations.push_back(static_cast<double>(AllocationCount() - AllocationsBefore));
					check(Cast<UOnlineAuthenticationSequence>(Sequence.Get())->IsFinished() && Cast<UOnlineAuthenticationSequence>(Sequence.Get())->GetErrors().IsEmpty());
					Calls.push_back(Cloud.CountCalls(NAME_None, NAME_None, Params.Name) - CallsBefore);
					Frames.push_back(Frame);
				}
				Simulation.RemoveProcess(Params.Name);
				// Every repetition uses the same process name, so the log is emptied before the
				// next one.
				Cloud.ClearCallLog();
				Pair.Add(SignInNs, Baseline.TimeLookups(200000));
			}
		}
		Pair.Report(State, "SignIn", "HashMap");
		State.counters["OnlineCalls"] = Median(Calls);
		State.counters["Frames"] = Median(Frames);
		State.counters["Allocations"] = Median(Allocations);
	}
	BENCHMARK(BM_SignIn)->Iterations(1)->Unit(benchmark::kMillisecond);
}
