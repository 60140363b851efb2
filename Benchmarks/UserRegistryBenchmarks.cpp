#include "CommonUserSubsystem.h"
#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "Online/OnlineCloud.h"
#include "OnlineUserInfo.h"
#include "Simulation/Simulation.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>

// The online-user registry's look-ups against a plain hash map, and what a resolved online user
// costs in memory. Live heap bytes are counted by replacing the global allocation functions.

namespace
{
	std::atomic<int64> GLiveBytes{0};

	// Each block carries its size in front, so that the unsized delete can count it.
	constexpr size_t HeaderSize = alignof(std::max_align_t);

	void* CountedAllocate(size_t Size)
	{
		void* Block = std::malloc(Size + HeaderSize);
		if (!Block)
		{
			throw std::bad_alloc();
		}
		*static_cast<size_t*>(Block) = Size;
		GLiveBytes.fetch_add(static_cast<int64>(Size), std::memory_order_relaxed);
		return static_cast<char*>(Block) + HeaderSize;
	}

	void CountedFree(void* Pointer)
	{
		if (!Pointer)
		{
			return;
		}
		void* Block = static_cast<char*>(Pointer) - HeaderSize;
		GLiveBytes.fetch_sub(static_cast<int64>(*static_cast<size_t*>(Block)), std::memory_order_relaxed);
		std::free(Block);
	}
}

void* operator new(size_t Size) { return CountedAllocate(Size); }
void* operator new[](size_t Size) { return CountedAllocate(Size); }
void operator delete(void* Pointer) noexcept { CountedFree(Pointer); }
void operator delete[](void* Pointer) noexcept { CountedFree(Pointer); }
void operator delete(void* Pointer, size_t) noexcept { CountedFree(Pointer); }
void operator delete[](void* Pointer, size_t) noexcept { CountedFree(Pointer); }

namespace
{
	using UE::Online::EOnlineServices;
	using UE::Online::FAccountId;

	// One game process with an Epic backend, made once for the whole run.
	struct FRegistryWorld
	{
		FRegistryWorld()
		{
			FLog::SetConsoleVerbosity(ELogVerbosity::Error);
			Cloud.AddProvider(FName("Epic"));
			FGameProcessParams Params;
			Params.ConfigTexts.Add({FString("Engine"), FString(
				"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n"
				"+BackendIds=EpicBackend\n"
				"[EpicBackend OnlineBackend]\n"
				"ServiceProviderName=Epic\n")});
			FGameProcess& Process = Simulation.AddProcess(Params);
			Scope = std::make_unique<FProcessScope>(Process.GetContext());
			Users = Process.GetGameInstance()->GetSubsystem<UCommonUserSubsystem>();
		}

		// Ids of the Epic services; the registry needs no account behind them.
		FAccountId NextAccount() { return FAccountId(EOnlineServices::Epic, NextHandle++); }

		UE::Online::FOnlineCloud Cloud;
		FSimulation Simulation;
		std::unique_ptr<FProcessScope> Scope;
		UCommonUserSubsystem* Users = nullptr;
		uint32 NextHandle = 1;
	};

	FRegistryWorld& World()
	{
		// Never destroyed: the run ends with the process.
		static FRegistryWorld* Instance = new FRegistryWorld();
		return *Instance;
	}

	struct FAccountIdHash
	{
		size_t operator()(const FAccountId& Id) const { return GetTypeHash(Id); }
	};

	constexpr int32 NumKnownUsers = 10000;

	// A registry that already knows NumKnownUsers accounts, and the same accounts in a hash map.
	struct FKnownAccounts
	{
		FKnownAccounts()
		{
			FRegistryWorld& W = World();
			Map.reserve(NumKnownUsers);
			for (int32 Index = 0; Index < NumKnownUsers; ++Index)
			{
				const FAccountId Id = W.NextAccount();
				UOnlineUserInfo* User = W.Users->ResolveOnlineUser(nullptr, Id).Get();
				Ids.Add(Id);
				Map.emplace(Id, User);
			}
		}
		TArray<FAccountId> Ids;
		std::unordered_map<FAccountId, UOnlineUserInfo*, FAccountIdHash> Map;
	};

	FKnownAccounts& Known()
	{
		static FKnownAccounts* Instance = new FKnownAccounts();
		return *Instance;
	}

	void BM_ResolveKnownAccount(benchmark::State& State)
	{
		FKnownAccounts& Accounts = Known();
		UCommonUserSubsystem* Users = World().Users;
		int32 Index = 0;
		for (auto _ : State)
		{
			TFuture<UOnlineUserInfo*> Resolved = Users->ResolveOnlineUser(nullptr, Accounts.Ids[Index]);
			benchmark::DoNotOptimize(Resolved.Get());
			Index = (Index + 1) % NumKnownUsers;
		}
	}
	BENCHMARK(BM_ResolveKnownAccount);

	void BM_StdHashMapLookup(benchmark::State& State)
	{
		FKnownAccounts& Accounts = Known();
		int32 Index = 0;
		for (auto _ : State)
		{
			const auto Found = Accounts.Map.find(Accounts.Ids[Index]);
			benchmark::DoNotOptimize(Found->second);
			Index = (Index + 1) % NumKnownUsers;
		}
	}
	BENCHMARK(BM_StdHashMapLookup);

	// One known account resolved again and again, beside the same id looked up in the hash map:
	// the cost of the registry's path itself, with everything it touches in cache.
	void BM_ResolveSameKnownAccount(benchmark::State& State)
	{
		FKnownAccounts& Accounts = Known();
		UCommonUserSubsystem* Users = World().Users;
		const FAccountId Id = Accounts.Ids[NumKnownUsers / 2];
		for (auto _ : State)
		{
			TFuture<UOnlineUserInfo*> Resolved = Users->ResolveOnlineUser(nullptr, Id);
			benchmark::DoNotOptimize(Resolved.Get());
		}
	}
	BENCHMARK(BM_ResolveSameKnownAccount);

	void BM_StdHashMapLookupSameId(benchmark::State& State)
	{
		FKnownAccounts& Accounts = Known();
		const FAccountId Id = Accounts.Ids[NumKnownUsers / 2];
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(Id);
			const auto Found = Accounts.Map.find(Id);
			benchmark::DoNotOptimize(Found->second);
		}
	}
	BENCHMARK(BM_StdHashMapLookupSameId);

	// Both look-ups timed in one run over the same ids; Ratio is resolve time over map time.
	void BM_ResolveVersusHashMap(benchmark::State& State)
	{
		using FClock = std::chrono::steady_clock;
		FKnownAccounts& Accounts = Known();
		UCommonUserSubsystem* Users = World().Users;
		constexpr int32 Rounds = 100000;
		double ResolveSeconds = 0.0;
		double MapSeconds = 0.0;
		for (auto _ : State)
		{
			const FClock::time_point Start = FClock::now();
			for (int32 Round = 0; Round < Rounds; ++Round)
			{
				TFuture<UOnlineUserInfo*> Resolved = Users->ResolveOnlineUser(nullptr, Accounts.Ids[Round % NumKnownUsers]);
				benchmark::DoNotOptimize(Resolved.Get());
			}
			const FClock::time_point Middle = FClock::now();
			for (int32 Round = 0; Round < Rounds; ++Round)
			{
				const auto Found = Accounts.Map.find(Accounts.Ids[Round % NumKnownUsers]);
				benchmark::DoNotOptimize(Found->second);
			}
			const FClock::time_point End = FClock::now();
			ResolveSeconds += std::chrono::duration<double>(Middle - Start).count();
			MapSeconds += std::chrono::duration<double>(End - Middle).count();
		}
		const double Lookups = static_cast<double>(State.iterations()) * Rounds;
		State.counters["ResolveNs"] = ResolveSeconds * 1e9 / Lookups;
		State.counters["HashMapNs"] = MapSeconds * 1e9 / Lookups;
		State.counters["Ratio"] = MapSeconds > 0.0 ? ResolveSeconds / MapSeconds : 0.0;
	}
	BENCHMARK(BM_ResolveVersusHashMap)->Unit(benchmark::kMillisecond);

	// Heap bytes that 10,000 newly resolved accounts keep: each a backend link, an online user
	// with its tag container, and their registry entries.
	void BM_ResolvedUserMemory(benchmark::State& State)
	{
		FRegistryWorld& W = World();
		int64 Bytes = 0;
		for (auto _ : State)
		{
			const int64 Before = GLiveBytes.load();
			for (int32 Index = 0; Index < NumKnownUsers; ++Index)
			{
				benchmark::DoNotOptimize(W.Users->ResolveOnlineUser(nullptr, W.NextAccount()).Get());
			}
			Bytes = GLiveBytes.load() - Before;
		}
		State.counters["BytesPerUser"] = static_cast<double>(Bytes) / NumKnownUsers;
		State.counters["Users"] = NumKnownUsers;
	}
	BENCHMARK(BM_ResolvedUserMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
