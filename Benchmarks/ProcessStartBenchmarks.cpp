#include "BenchmarkSupport.h"
#include "Simulation/Simulation.h"

// Starting a game process: an empty one (no configuration) beside one whose engine configuration
// brings the online integration up with an Epic and a Steam backend and an authentication
// sequence, both in the same run. Every start after the first reads the same texts, which are
// parsed once per run.

namespace
{
	using namespace OnlineBenchmarks;

	// Nanoseconds to add the process; it is removed again outside the timing.
	double TimeStart(FSimulation& Simulation, const FGameProcessParams& Params)
	{
		const double Ns = TimePerCall(1, [&](int64) { Simulation.AddProcess(Params); });
		Simulation.RemoveProcess(Params.Name);
		return Ns;
	}

	void BM_ProcessStart(benchmark::State& State)
	{
		(void)SharedCloud();
		FSimulation Simulation;
		FGameProcessParams Empty;
		Empty.Name = "EmptyStart";
		FGameProcessParams WithModule;
		WithModule.Name = "ModuleStart";
		WithModule.ConfigTexts.Add({FString("Engine"), SignInConfig});
		FPair Pair;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions * 3; ++Repetition)
			{
				const double EmptyNs = TimeStart(Simulation, Empty);
				const double ModuleNs = TimeStart(Simulation, WithModule);
				Pair.Add(ModuleNs, EmptyNs);
			}
		}
		Pair.Report(State, "ModuleStart", "EmptyStart");
	}
	BENCHMARK(BM_ProcessStart)->Iterations(1)->Unit(benchmark::kMillisecond);
}
