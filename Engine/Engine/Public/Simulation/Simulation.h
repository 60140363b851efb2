#pragma once

#include "Simulation/GameProcess.h"
#include "Simulation/SimulatedNetwork.h"

#include <functional>
#include <memory>
#include <vector>

// The processes of one run, stepped together on the shared simulated clock.
//
// Tick(DeltaSeconds) advances FSimulatedClock by DeltaSeconds, then runs one frame of every
// process in the order they were added, each inside its own FProcessScope. A process's frame:
//   0. GEngine->BeginFrame(): travel requested before this point is carried out in this frame.
//   1. FTSTicker::GetCoreTicker().Tick: online services complete their calls and raise events.
//   2. Tickable objects (FTickableGameObject), in registration order.
//   3. The game instance's timer manager, then the timer manager of every live world of the process.
//   4. Network delivery: the game world's net driver runs what arrived from other processes
//      (logins, remote calls, closed connections), then OnDeliverNetworkMessages.
//   5. GEngine->TickWorldTravel(): a pending client or server travel loads its map.
//   6. CollectGarbage(): objects nothing references any more are freed.
class FSimulation
{
public:
	static constexpr float DefaultFrameSeconds = 1.0f / 30.0f;

	FSimulation();
	// Shuts the processes down, last added first.
	~FSimulation();
	FSimulation(const FSimulation&) = delete;
	FSimulation& operator=(const FSimulation&) = delete;

	// Starts a process. An empty name becomes "Host" for the first process, "Client<N>" after;
	// a name already taken gets a number appended (with a Warning).
	FGameProcess& AddProcess(FGameProcessParams Params);
	FGameProcess* FindProcess(const FString& Name) const;
	int32 GetNumProcesses() const { return static_cast<int32>(Processes.size()); }
	FGameProcess& GetProcess(int32 Index) const { return *Processes[static_cast<size_t>(Index)]; }
	// Shuts that process down and drops it; false when there is none of that name.
	bool RemoveProcess(const FString& Name);

	void Tick(float DeltaSeconds = DefaultFrameSeconds);
	void RunFrames(int32 NumFrames, float DeltaSeconds = DefaultFrameSeconds);
	// Ticks until Predicate holds (checked before every frame and after the last); answers whether
	// it held within MaxFrames frames.
	bool RunUntil(const std::function<bool()>& Predicate, int32 MaxFrames = 1000, float DeltaSeconds = DefaultFrameSeconds);
	// Frames ticked so far.
	int64 GetFrameNumber() const { return FrameNumber; }

	// The network between the processes, with its dialled faults.
	FSimulatedNetwork& GetNetwork() { return *Network; }

private:
	std::unique_ptr<FSimulatedNetwork> Network;
	std::vector<std::unique_ptr<FGameProcess>> Processes;
	int64 FrameNumber = 0;
	int32 ClientsAdded = 0;
};
