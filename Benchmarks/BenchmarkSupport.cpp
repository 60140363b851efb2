/*
 * Replaces the global allocation functions with counting ones over malloc and supplies the pieces
 * the benchmarks have in common. The allocation counters are process-wide atomics, so they also
 * take in what the benchmark library and the simulation allocate through the replaced forms. The
 * baseline map and the shared cloud are built on first use and kept until the process ends. A
 * benchmark collects pairs of timings, and the report turns them into medians stored as counters
 * of the benchmark state. The program's entry point builds the baseline map, then hands control to
 * the benchmark library.
 */
#include "BenchmarkSupport.h"

#include "Online/Auth.h"
#include "Online/OnlineCloud.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "Simulation/Simulation.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Live heap bytes are counted by replacing the global allocation functions.
namespace
{
	// Constant-initialized, so allocations made by static initializers in other files already find
	// valid counters.
	std::atomic<int64> GRequestedBytes{0};
	std::atomic<int64> GAllocatorBytes{0};
	// Freeing does not lower this one, so the difference of two readings is the number of
	// allocations made between them.
	std::atomic<int64> GAllocations{0};

	// Each block carries its size in front, so that the unsized delete can count it.
	constexpr size_t HeaderSize = alignof(std::max_align_t);

	// What glibc's malloc takes for a request on a 64-bit system: the request and its 8-byte
	// size field rounded up to 16, at least 32. The counting header is left out.
	int64 ChunkSize(size_t Size)
	{
		// Adding 8 + 15 and clearing the low four bits rounds up to 16: a request of 24 gives 47,
		// cut to 32, and 25 gives 48. A request of 0 gives 16, which the next line raises to 32.
		const size_t Chunk = (Size + 8 + 15) & ~static_cast<size_t>(15);
		return static_cast<int64>(Chunk < 32 ? 32 : Chunk);
	}

	void* CountedAllocate(size_t Size)
	{
		// The header is exactly one maximum alignment long, so the pointer handed out stays as
		// aligned as the one malloc returned.
		void* Block = std::malloc(Size + HeaderSize);
		if (!Block)
		{
			throw std::bad_alloc();
		}
		*static_cast<size_t*>(Block) = Size;
		// Relaxed order is enough, as the counters are plain sums and no other memory is published
		// through them.
		GRequestedBytes.fetch_add(static_cast<int64>(Size), std::memory_order_relaxed);
		GAllocatorBytes.fetch_add(ChunkSize(Size), std::memory_order_relaxed);
		GAllocations.fetch_add(1, std::memory_order_relaxed);
		return static_cast<char*>(Block) + HeaderSize;
	}

	void CountedFree(void* Pointer)
	{
		if (!Pointer)
		{
			return;
		}
		// Steps back over the header, so the pointer must have come from CountedAllocate; for
		// another block the size would be read from foreign memory.
		void* Block = static_cast<char*>(Pointer) - HeaderSize;
		const size_t Size = *static_cast<size_t*>(Block);
		GRequestedBytes.fetch_sub(static_cast<int64>(Size), std::memory_order_relaxed);
		GAllocatorBytes.fetch_sub(ChunkSize(Size), std::memory_order_relaxed);
		std::free(Block);
	}
}

// Over-aligned types use the align_val_t overloads, which are not replaced here, so their memory
// stays out of the counts.
void* operator new(size_t Size) { return CountedAllocate(Size); }
void* operator new[](size_t Size) { return CountedAllocate(Size); }
void operator delete(void* Pointer) noexcept { CountedFree(Pointer); }
void operator delete[](void* Pointer) noexcept { CountedFree(Pointer); }
// The size passed by the compiler is ignored: the header holds the number that was added, so the
// same number is subtracted.
void operator delete(void* Pointer, size_t) noexcept { CountedFree(Pointer); }
void operator delete[](void* Pointer, size_t) noexcept { CountedFree(Pointer); }

namespace OnlineBenchmarks
{
	int64 LiveRequestedBytes() { return GRequestedBytes.load(); }
	int64 LiveAllocatorBytes() { return GAllocatorBytes.load(); }
	int64 AllocationCount() { return GAllocations.load(); }

	double Median(std::vector<double> Values)
	{
		if (Values.empty())
		{
			return 0.0;
		}
		// Values is the function's own copy, so sorting leaves the caller's repetitions in the
		// order they were measured.
		std::sort(Values.begin(), Values.end());
		const size_t Middle = Values.size() / 2;
		// An even count takes the mean of the two middle values: 1, 2, 4, 9 has Middle 2 and gives
		// (2 + 4) / 2 = 3.
		return Values.size() % 2 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2.0;
	}

	// The ratio reported is the median of the per-repetition ratios, not the quotient of the two
	// medians. With A of 10, 20, 30 and B of 10, 10, 30 the ratios are 1, 2, 1 and the result is
	// 1, while the medians would give 20 / 10 = 2.
	void FPair::Report(benchmark::State& State, const char* AName, const char* BName, const char* RatioName) const
	{
		State.counters[std::string(AName) + "Ns"] = Median(ANs);
		State.counters[std::string(BName) + "Ns"] = Median(BNs);
		State.counters[RatioName] = Median(Ratios);
	}

	FBaselineMap::FBaselineMap(int32 NumIds)
	{
		Ids.Reserve(NumIds);
		// Sized in full before the loop because the map keeps pointers into this vector; growing
		// it later would leave them dangling.
		Values.resize(static_cast<size_t>(NumIds));
		Map.reserve(static_cast<size_t>(NumIds));
		for (int32 Index = 0; Index < NumIds; ++Index)
		{
			const UE::Online::FAccountId Id(UE::Online::EOnlineServices::Epic, static_cast<uint32>(Index + 1));
			Ids.Add(Id);
			Map.emplace(Id, &Values[static_cast<size_t>(Index)]);
		}
	}

	double FBaselineMap::TimeLookups(int64 Calls)
	{
		const int64 NumIds = Ids.Num();
		// Needs at least one id, since the modulo divides by their number. With 10,000 ids, call
		// 10,003 looks up index 3.
		return TimePerCall(Calls, [this, NumIds](int64 Call)
		{
			const auto Found = Map.find(Ids[static_cast<int32>(Call % NumIds)]);
			// The end iterator need not be tested, as each id in Ids was also put in the map.
			// DoNotOptimize keeps the compiler from dropping a look-up whose result is otherwise
			// unused.
			benchmark::DoNotOptimize(Found->second);
		});
	}

	FBaselineMap& Baseline10k()
	{
		static FBaselineMap* Instance = new FBaselineMap(10000);
		return *Instance;
	}

	UE::Online::FOnlineCloud& SharedCloud()
	{
		static UE::Online::FOnlineCloud* Instance = []
		{
			FLog::SetConsoleVerbosity(ELogVerbosity::Error);
			auto* Cloud = new UE::Online::FOnlineCloud();
			Cloud->AddProvider(FName("Epic"));
			Cloud->AddProvider(FName("Steam"));
			return Cloud;
		}();
		return *Instance;
	}

	FString BackendsConfig(std::span<const char* const> Providers, const FString& FirstBackendLines)
	{
		FString Config = "[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n";
		for (const char* Provider : Providers)
		{
			Config += FString::Printf("+BackendIds=%sBackend\n", Provider);
		}
		for (const char* Provider : Providers)
		{
			Config += FString::Printf("[%sBackend OnlineBackend]\nServiceProviderName=%s\n", Provider, Provider);
			// Compares pointers, not text, to recognise the first element. An empty span never
			// gets here, so front() has an element to return.
			if (Provider == Providers.front())
			{
				Config += FirstBackendLines;
			}
		}
		return Config;
	}

	void LogInDeveloper(FSimulation& Simulation, const UOnlineIntegrationState& State, FPlatformUserId PlatformUser, FName Provider, const FString& AccountName)
	{
		using namespace UE::Online;
		SharedCloud().AddAccount(Provider, AccountName).Credential(LoginCredentialsType::Developer, AccountName);
		FAuthLogin::Params Login;
		Login.PlatformUserId = PlatformUser;
		Login.CredentialsType = LoginCredentialsType::Developer;
		Login.CredentialsId = AccountName;
		TOnlineAsyncOpHandle<FAuthLogin> Handle = State.GetBackendByProvider(Provider)->GetServices()->GetAuthInterface()->Login(std::move(Login));
		// The login may still be pending when the call returns, so the simulation runs until the
		// handle completes or the limit is reached. The outcome is judged by the check below,
		// which reads the result only once the handle is complete.
		Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 10);
		check(Handle.IsComplete() && Handle.TryGetResult()->IsOk());
	}
}

// The baseline map first, before any benchmark has made and freed its objects: built on a fresh
// heap, its nodes lie together as a plain map's would.
int main(int ArgC, char** ArgV)
{
	OnlineBenchmarks::Baseline10k();
	benchmark::Initialize(&ArgC, ArgV);
	// Initialize has taken its own flags out of the arguments, so anything left over is unknown
	// and ends the run before a benchmark starts.
	if (benchmark::ReportUnrecognizedArguments(ArgC, ArgV))
	{
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
