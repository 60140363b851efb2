#include "BenchmarkSupport.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "OnlineUserInfo.h"
#include "Simulation/Simulation.h"

#include <memory>

// The online-user registry's known-account look-up against a plain hash map of as many ids.

namespace
{
	using namespace OnlineBenchmarks;
	using UE::Online::EOnlineServices;
	using UE::Online::FAccountId;

	// One game process with an Epic backend whose registry knows NumAccounts accounts. Ids of the
	// Epic services; the registry needs no account behind them.
	struct FRegistryWorld
	{
		explicit FRegistryWorld(int32 NumAccounts)
		{
			SharedCloud();
			FGameProcessParams Params;
			Params.Name = FString::Printf("Registry%d", NumAccounts);
			Params.ConfigTexts.Add({FString("Engine"), FString(EpicBackendConfig)});
			Process = &Simulation.AddProcess(Params);
			FProcessScope Scope(Process->GetContext());
			Users = Process->GetGameInstance()->GetSubsystem<UCommonUserSubsystem>();
			Ids.Reserve(NumAccounts);
			Interleaved.reserve(static_cast<size_t>(NumAccounts));
			for (int32 Index = 0; Index < NumAccounts; ++Index)
			{
				const FAccountId Id = NextAccount();
				UOnlineUserInfo* User = Users->ResolveOnlineUser(nullptr, Id).Get();
				Ids.Add(Id);
				// Built beside the registry's objects, as the first registry benchmark did.
				Interleaved.emplace(Id, User);
			}
		}

		FAccountId NextAccount() { return FAccountId(EOnlineServices::Epic, NextHandle++); }

		struct FHash
		{
			size_t operator()(const FAccountId& Id) const { return GetTypeHash(Id); }
		};

		FSimulation Simulation;
		FGameProcess* Process = nullptr;
		UCommonUserSubsystem* Users = nullptr;
		TArray<FAccountId> Ids;
		std::unordered_map<FAccountId, UOnlineUserInfo*, FHash> Interleaved;
		uint32 NextHandle = 1;
	};

	// The known-account resolve cycling over every account, beside a look-up of a hash map of
	// as many ids built on its own (Ratio), and of the hash map built beside the registry
	// (RatioInterleaved, which flatters the registry).
	void BM_ResolveKnownAccount(benchmark::State& State)
	{
		const int32 NumAccounts = static_cast<int32>(State.range(0));
		FBaselineMap Baseline(NumAccounts);
		std::unique_ptr<FRegistryWorld> World = std::make_unique<FRegistryWorld>(NumAccounts);
		FProcessScope Scope(World->Process->GetContext());
		const int64 Calls = std::max<int64>(200000, NumAccounts);
		FPair Pair;
		FPair InterleavedPair;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				UCommonUserSubsystem* Users = World->Users;
				const TArray<FAccountId>& Ids = World->Ids;
				const double Resolve = TimePerCall(Calls, [Users, &Ids, NumAccounts](int64 Call)
				{
					TFuture<UOnlineUserInfo*> Resolved = Users->ResolveOnlineUser(nullptr, Ids[static_cast<int32>(Call % NumAccounts)]);
					benchmark::DoNotOptimize(Resolved.Get());
				});
				const double Map = Baseline.TimeLookups(Calls);
				const double InterleavedMap = TimePerCall(Calls, [&World, &Ids, NumAccounts](int64 Call)
				{
					const auto Found = World->Interleaved.find(Ids[static_cast<int32>(Call % NumAccounts)]);
					benchmark::DoNotOptimize(Found->second);
				});
				Pair.Add(Resolve, Map);
				InterleavedPair.Add(Resolve, InterleavedMap);
			}
		}
		Pair.Report(State, "Resolve", "HashMap");
		State.counters["InterleavedHashMapNs"] = Median(InterleavedPair.BNs);
		State.counters["RatioInterleaved"] = Median(InterleavedPair.Ratios);
	}
	BENCHMARK(BM_ResolveKnownAccount)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
}
