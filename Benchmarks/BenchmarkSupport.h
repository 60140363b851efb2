#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/PlatformUserId.h"
#include "Online/CoreOnline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

class FSimulation;
class UOnlineIntegrationState;

namespace UE::Online
{
	class FOnlineCloud;
}

// What the benchmarks share: heap counting, timing two bodies side by side, the plain hash map
// every figure is measured against, and the run's online cloud.
namespace OnlineBenchmarks
{
	// Live heap bytes as requested, and as glibc's allocator would hold them (chunk sizes).
	int64 LiveRequestedBytes();
	int64 LiveAllocatorBytes();
	// Allocations made since the run started.
	int64 AllocationCount();

	// Nanoseconds per call of Body over Calls calls.
	template <typename BodyType>
	double TimePerCall(int64 Calls, BodyType&& Body)
	{
		using FClock = std::chrono::steady_clock;
		const FClock::time_point Start = FClock::now();
		for (int64 Call = 0; Call < Calls; ++Call)
		{
			Body(Call);
		}
		const std::chrono::duration<double, std::nano> Elapsed = FClock::now() - Start;
		return Elapsed.count() / static_cast<double>(Calls);
	}

	double Median(std::vector<double> Values);

	inline double Nanoseconds(std::chrono::steady_clock::time_point Start)
	{
		return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start).count();
	}

	// Two figures measured in one run: each repetition times A, then B, and their ratio; the
	// medians of the repetitions are what counts (the machine is shared and its speed moves).
	struct FPair
	{
		std::vector<double> ANs;
		std::vector<double> BNs;
		std::vector<double> Ratios;

		void Add(double A, double B)
		{
			ANs.push_back(A);
			BNs.push_back(B);
			Ratios.push_back(B > 0.0 ? A / B : 0.0);
		}
		// Counters <AName>Ns, <BName>Ns and <RatioName> (A over B), medians of the repetitions.
		void Report(benchmark::State& State, const char* AName, const char* BName, const char* RatioName = "Ratio") const;
	};

	constexpr int32 Repetitions = 7;

	// One std::unordered_map look-up of a map of that many account ids, built on its own so that
	// its nodes lie together as a plain map's would.
	class FBaselineMap
	{
	public:
		explicit FBaselineMap(int32 NumIds);
		// Nanoseconds per look-up, cycling over the ids.
		double TimeLookups(int64 Calls);

	private:
		struct FHash
		{
			size_t operator()(const UE::Online::FAccountId& Id) const { return GetTypeHash(Id); }
		};
		TArray<UE::Online::FAccountId> Ids;
		std::vector<int64> Values;
		std::unordered_map<UE::Online::FAccountId, const int64*, FHash> Map;
	};

	// The map of 10,000 ids the frame and the sign-in are measured against.
	FBaselineMap& Baseline10k();

	// A game process's engine configuration with one Epic backend.
	inline const char* EpicBackendConfig =
		"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n"
		"+BackendIds=EpicBackend\n"
		"[EpicBackend OnlineBackend]\n"
		"ServiceProviderName=Epic\n";

	// A game process's engine configuration with an Epic and a Steam backend.
	inline const FString EpicAndSteamBackendsConfig(
		"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n"
		"+BackendIds=EpicBackend\n"
		"+BackendIds=SteamBackend\n"
		"[EpicBackend OnlineBackend]\n"
		"ServiceProviderName=Epic\n"
		"[SteamBackend OnlineBackend]\n"
		"ServiceProviderName=Steam\n");
	// Those backends and the two-step sign-in "BenchSignIn": Steam, then Epic with an external-auth
	// token from Steam.
	inline const FString SignInConfig = EpicAndSteamBackendsConfig
		+ "[BenchSignIn OnlineAuthenticationSequence]\n"
		  "+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n"
		  "+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(ExternalAuth,AccountPortal),ExternalAuthTokenServiceProvider=Steam,ExternalAuthTokenPayload=Epic)\n";

	// An engine configuration with a backend "<Provider>Backend" per provider, in order;
	// FirstBackendLines go into the first backend's section.
	FString BackendsConfig(std::span<const char* const> Providers, const FString& FirstBackendLines = FString());

	// Adds a Developer account of that name on the provider to the run's cloud and logs the
	// platform user in to it through the process's backend there; checks that it did. The
	// process is current.
	void LogInDeveloper(FSimulation& Simulation, const UOnlineIntegrationState& State, FPlatformUserId PlatformUser, FName Provider, const FString& AccountName);

	// The run's online cloud with Epic and Steam; made on first use, never destroyed.
	UE::Online::FOnlineCloud& SharedCloud();
}
