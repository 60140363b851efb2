#pragma once

#include "CoreMinimal.h"
#include "Online/OnlineCloud.h"
#include "Online/OnlineSimulationFixture.h"
#include "OnlineIntegrationTestSupport/BackendConfig.h"
#include "OnlineIntegrationTestSupport/TestProcess.h"

#include <functional>
#include <memory>
#include <vector>

class UCommonUserSubsystem;
class USessionCreationSequence;
class UOnlineAsyncOperation;

// A sweep of faults over the online calls of a flow ("road"): the road runs once as it is, the
// calls it made are read from the cloud's call log, and the road runs again once per call site
// and fault mode. Every run must end with each tracked operation finished or cancelled exactly
// once (for a call never released: finished, or still waiting while that call is held), the
// processes shut down cleanly with nothing of theirs left in the root set, and no promise broken.
//
// Adding a road is a function that adds accounts to the run's cloud, starts processes and sets a
// flow going, tracking the operations that must come to an end; the sweep runs the frames, so
// the road ticks none itself (FTestProcess::SignIn does, and is no road):
//
//   void JoinRoad(FOnlineSweepRun& Run)
//   {
//       Run.GetCloud().AddAccount(...);
//       FTestProcess& Host = Run.StartProcess("Host", FBackendConfig::ForProviders({"Epic"}));
//       Run.Track(...);
//   }
//   EXPECT_EQ(SweepOnlineCalls({"join", &JoinRoad}), TArray<FString>());
//
// Call sites come from the call log, so a road's new calls are swept without further lines; a
// new mode is a row of GetOnlineSweepModes.

// One call of one provider in one process, as the call log names it.
struct FOnlineSweepCallSite
{
	FString Process;
	FName Provider;
	FName Call;

	FString Describe() const;
	friend bool operator==(const FOnlineSweepCallSite& A, const FOnlineSweepCallSite& B)
	{
		return A.Process == B.Process && A.Provider == B.Provider && A.Call == B.Call;
	}
};

enum class EOnlineSweepFault : uint8
{
	// The site's calls fail with an error, FailCount times (every time when negative).
	Fail,
	// The site's calls are held, then released ReleaseAfterFrames frames after the first was held.
	HoldThenRelease,
	// The site's calls are held while the processes shut down, and released after.
	HoldPastShutdown,
	// The site's calls are held for good.
	NeverRelease,
	// The site's calls complete inside the call (for the whole provider's call of that name).
	CompleteInCall
};

struct FOnlineSweepMode
{
	const char* Name;
	EOnlineSweepFault Fault;
	int32 ReleaseAfterFrames = 0;
	int32 FailCount = -1;
};

// The modes every site is swept with.
const TArray<FOnlineSweepMode>& GetOnlineSweepModes();

// What one run of a road works with: its own cloud and processes, and the operations it tracks.
class FOnlineSweepRun
{
public:
	FOnlineSweepRun();
	~FOnlineSweepRun();
	FOnlineSweepRun(const FOnlineSweepRun&) = delete;
	FOnlineSweepRun& operator=(const FOnlineSweepRun&) = delete;

	UE::Online::FOnlineCloud& GetCloud() { return Online.GetCloud(); }
	FSimulation& GetSimulation() { return Online.GetSimulation(); }
	// Starts a process with those backends (their providers added to the cloud when missing) and
	// enters it; the run's fault is set before the first process starts.
	FTestProcess& StartProcess(const FString& Name, const FBackendConfig& Backends, const FString& ExtraEngineIni = FString());
	FTestProcess* FindProcess(const FString& Name) const;
	// An operation that must finish (or be cancelled) once; null is a road's fault and reported.
	void Track(UOnlineAsyncOperation* Operation);
	// Enqueues the authentication sequence SequenceName for a platform user of those users and
	// tracks it; OnFinished (optional) runs when it ends. Answers the sequence (null when none
	// could be made, which the run reports).
	UOnlineAsyncOperation* SignIn(UCommonUserSubsystem* Users, FName SequenceName, std::function<void()> OnFinished = {}, int32 PlatformUser = 0);
	// Starts, tracked, a creation sequence for the first player of the process onto the map
	// "/Game/Maps/Arena", of a session definition with those properties (read as text) kept by the
	// process; OnFinished (optional) runs when it ends. Answers the sequence (null when none could
	// be made, which the run reports).
	USessionCreationSequence* StartCreation(FTestProcess& Host, FName DefinitionName, std::initializer_list<std::pair<const char*, const char*>> Properties,
		std::function<void(USessionCreationSequence*)> OnFinished = {});
	// The run is not at rest while this answers true: for a road whose flow goes on by the frame
	// (players arriving and leaving on a timeline) with quiet stretches between its calls.
	void KeepBusyWhile(std::function<bool()> Predicate) { Busy = std::move(Predicate); }
	bool IsBusy() const { return Busy && Busy(); }

	struct FTracked
	{
		FString Name;
		TWeakObjectPtr<UOnlineAsyncOperation> Operation;
		std::shared_ptr<int32> Finishes;
	};
	const TArray<FTracked>& GetTracked() const { return Tracked; }
	int32 NumUnfinished() const;
	// Problems the run found, one line each.
	TArray<FString> Problems;

	// Shuts every process down, last started first: what the road kept is let go, the game ends,
	// then nothing of the process may stay rooted, then the process goes.
	void ShutDownProcesses();

private:
	friend struct FOnlineSweepDriver;
	struct FProcessRecord
	{
		FString Name;
		// What the engine itself roots: only the rest counts after the shutdown.
		TArray<UObject*> RootedAtStart;
	};

	FLogCapture Log;
	UE::Online::Test::FOnlineSimulationFixture Online;
	std::unique_ptr<FProcessScope> EnteredScope;
	std::vector<std::unique_ptr<FTestProcess>> Processes;
	TArray<FTracked> Tracked;
	TArray<FProcessRecord> ProcessRecords;
	// The run's fault, set once the road has made its providers and before the first process.
	std::function<void()> BeforeFirstProcess;
	std::function<bool()> Busy;
};

struct FOnlineSweepRoad
{
	const char* Name;
	// Sets the cloud up, starts the processes and sets the flow going.
	std::function<void(FOnlineSweepRun&)> Start;
	// At rest in the run without faults: adds to the run's problems what the road failed to do,
	// so that a road that goes nowhere does not sweep nothing. Optional.
	std::function<void(FOnlineSweepRun&)> CheckPlainRun;
	// Frames a run may take before it counts as stuck.
	int32 MaxFrames = 600;
	// Frames without a new call after which a road waiting on a call held for good is at rest;
	// longer than the longest timer the road waits on.
	int32 QuietFrames = 20;
};

// The distinct call sites of a call log, in the order they were first called.
TArray<FOnlineSweepCallSite> GetCallSites(const TArray<UE::Online::FOnlineCallRecord>& CallLog);

struct FOnlineSweepStats
{
	int32 CallSites = 0;
	int32 Runs = 0;
	// Hold modes on sites whose calls complete at once (synchronous calls): nothing to hold.
	int32 NotApplicable = 0;
	TArray<FOnlineSweepCallSite> Sites;
};

// Runs the road as it is, then once per call site and mode; answers every problem found, each
// line naming the road, the site and the mode. The console stays quiet meanwhile: faults make
// the module log errors by design.
TArray<FString> SweepOnlineCalls(const FOnlineSweepRoad& Road, FOnlineSweepStats* OutStats = nullptr);

// Sweeps the road, fails the running test with every problem found and prints the sites swept;
// answers the stats for the road's own checks of what was swept.
FOnlineSweepStats ExpectSweepLeavesNothingBehind(const FOnlineSweepRoad& Road);
