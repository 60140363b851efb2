/*
 * Steps a set of game processes in lockstep over one shared network and clock. Tick moves the
 * frame number, the network and the clock first and then ticks the processes in the order they
 * were added, so all of them see the same frame.
 */
#include "Simulation/Simulation.h"

#include "EngineLogs.h"
#include "Misc/SimulatedClock.h"

FSimulation::FSimulation() : Network(std::make_unique<FSimulatedNetwork>())
{
}

FSimulation::~FSimulation()
{
	// Newest first, and while Network is still alive, since members are destroyed after this body.
	while (!Processes.empty())
	{
		Processes.pop_back();
	}
}

FGameProcess& FSimulation::AddProcess(FGameProcessParams Params)
{
	if (Params.Name.IsEmpty())
	{
		// ClientsAdded is not lowered when a process is removed, so a generated number is not
		// handed out twice.
		Params.Name = Processes.empty() ? FString("Host") : FString::Printf("Client%d", ++ClientsAdded);
	}
	if (FindProcess(Params.Name))
	{
		FString Unique;
		// With "Bot" taken this tries "Bot2", then "Bot3", until a name is free.
		for (int32 Suffix = 2; Unique.IsEmpty() || FindProcess(Unique); ++Suffix)
		{
			Unique = FString::Printf("%s%d", *Params.Name, Suffix);
		}
		UE_LOG(LogEngine, Warning, "AddProcess: a process named %s exists; the new one is %s", *Params.Name, *Unique);
		Params.Name = Unique;
	}
	if (!Params.Network)
	{
		Params.Network = Network.get();
	}
	Network->SetFrame(FrameNumber);
	Processes.push_back(std::make_unique<FGameProcess>(Params));
	return *Processes.back();
}

FGameProcess* FSimulation::FindProcess(const FString& Name) const
{
	for (const std::unique_ptr<FGameProcess>& Process : Processes)
	{
		if (Process->GetName() == Name)
		{
			return Process.get();
		}
	}
	return nullptr;
}

bool FSimulation::RemoveProcess(const FString& Name)
{
	for (auto It = Processes.begin(); It != Processes.end(); ++It)
	{
		if ((*It)->GetName() == Name)
		{
			Processes.erase(It);
			return true;
		}
	}
	return false;
}

void FSimulation::Tick(float DeltaSeconds)
{
	if (DeltaSeconds < 0.0f)
	{
		UE_LOG(LogEngine, Warning, "FSimulation::Tick(%f): time does not run backwards; ticking 0", DeltaSeconds);
		DeltaSeconds = 0.0f;
	}
	++FrameNumber;
	Network->SetFrame(FrameNumber);
	FSimulatedClock::Advance(static_cast<double>(DeltaSeconds));
	// By index with the size read anew: a process added during a tick may move the vector, and is
	// itself ticked in this frame.
	for (size_t Index = 0; Index < Processes.size(); ++Index)
	{
		Processes[Index]->TickFrame(DeltaSeconds);
	}
}

void FSimulation::RunFrames(int32 NumFrames, float DeltaSeconds)
{
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		Tick(DeltaSeconds);
	}
}

// Tests before each tick and once after the last, so MaxFrames of 0 still tests once.
bool FSimulation::RunUntil(const std::function<bool()>& Predicate, int32 MaxFrames, float DeltaSeconds)
{
	for (int32 Frame = 0; Frame < MaxFrames; ++Frame)
	{
		if (Predicate())
		{
			return true;
		}
		Tick(DeltaSeconds);
	}
	return Predicate();
}
