#include "BenchmarkSupport.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "OnlineUserInfo.h"
#include "Simulation/Simulation.h"

// What a resolved online user costs in memory.

namespace
{
	using namespace OnlineBenchmarks;
	using UE::Online::EOnlineServices;
	using UE::Online::FAccountId;

	// Heap bytes that 10,000 newly resolved accounts keep: each a backend link, an online user
	// with its tag container, their registry entries and their names. Requested, and as the
	// allocator holds them. First of the run: names that an earlier benchmark made are not counted.
	void BM_ResolvedUserMemory(benchmark::State& State)
	{
		constexpr int32 NumUsers = 10000;
		SharedCloud();
		FSimulation Simulation;
		FGameProcessParams Params;
		Params.Name = "Memory";
		Params.ConfigTexts.Add({FString("Engine"), FString(EpicBackendConfig)});
		FGameProcess& Process = Simulation.AddProcess(Params);
		FProcessScope Scope(Process.GetContext());
		UCommonUserSubsystem* Users = Process.GetGameInstance()->GetSubsystem<UCommonUserSubsystem>();
		uint32 NextHandle = 1;
		int64 Requested = 0;
		int64 Allocated = 0;
		for (auto _ : State)
		{
			const int64 RequestedBefore = LiveRequestedBytes();
			const int64 AllocatedBefore = LiveAllocatorBytes();
			for (int32 Index = 0; Index < NumUsers; ++Index)
			{
				benchmark::DoNotOptimize(Users->ResolveOnlineUser(nullptr, FAccountId(EOnlineServices::Epic, NextHandle++)).Get());
			}
			Requested = LiveRequestedBytes() - RequestedBefore;
			Allocated = LiveAllocatorBytes() - AllocatedBefore;
		}
		State.counters["BytesPerUser"] = static_cast<double>(Requested) / NumUsers;
		State.counters["HeapBytesPerUser"] = static_cast<double>(Allocated) / NumUsers;
		State.counters["Users"] = NumUsers;
	}
	BENCHMARK(BM_ResolvedUserMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
}
