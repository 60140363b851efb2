/*
 * Pins down the order of work inside a simulated frame, how RunUntil counts frames and how a
 * repeated process name is resolved. For the frame test, FFrameProbes plants a one-shot probe or
 * handler at each stage of a process; a single Tick then fills the shared Events() list, where
 * Host finishes its whole frame before Client1 begins.
 */
#include "Containers/Ticker.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "Misc/SimulatedClock.h"
#include "Simulation/Simulation.h"
#include "Tickable.h"

#include <gtest/gtest.h>

using namespace EngineTest;

// Tells when the collector frees it.
class UCollectionProbe : public UObject
{
	DECLARE_UCLASS(UCollectionProbe, UObject)
protected:
	void BeginDestroy() override
	{
		Record("garbage collected");
		Super::BeginDestroy();
	}
};
IMPLEMENT_UCLASS(UCollectionProbe, "/Script/EngineTests", CLASS_None)
{
}

namespace
{
	class FRecordingTickable : public FTickableGameObject
	{
	public:
		void Tick(float DeltaTime) override { Record("tickable"); }
		TStatId GetStatId() const override { RETURN_QUICK_DECLARE_CYCLE_STAT(FRecordingTickable, STATGROUP_Tickables); }
	};

	// Installs one probe per step in the current process.
	struct FFrameProbes
	{
		explicit FFrameProbes(FGameProcess& Process)
		{
			FProcessScope Scope(Process.GetContext());
			// Created in the constructor body, after the scope opens; a plain member would be
			// constructed before it, under whichever process was current then.
			Tickable = std::make_unique<FRecordingTickable>();
			FTSTicker::GetCoreTicker().AddTicker(FTSTicker::FTickerDelegate::CreateLambda([](float)
			{
				Record(FString::Printf("services at %.3f", FSimulatedClock::GetPlatformSeconds()));
				// Nothing references it: the collection at the end of this frame frees it.
				NewObject<UCollectionProbe>();
				// Returning false removes the ticker, so it fires once.
				return false;
			}));
			Process.GetWorld()->GetTimerManager().SetTimerForNextTick([] { Record("timer"); });
			Process.OnDeliverNetworkMessages().BindLambda([](float) { Record("network"); });
		}
		std::unique_ptr<FRecordingTickable> Tickable;
	};
}

TEST(FSimulation, FrameRunsServicesTickablesTimersNetworkThenCollection)
{
	FSimulation Simulation;
	FGameProcess& Host = Simulation.AddProcess(Params(""));
	FGameProcess& Client = Simulation.AddProcess(Params(""));
	Events().Reset();
	const double Start = FSimulatedClock::GetPlatformSeconds();
	{
		FFrameProbes HostProbes(Host);
		FFrameProbes ClientProbes(Client);
		Simulation.Tick(0.5f);
		{
			FProcessScope Scope(Host.GetContext());
			// Destroyed under the scope it was created in; left to the probe's own destructor, it
			// would go with no process scope open.
			HostProbes.Tickable.reset();
		}
		{
			FProcessScope Scope(Client.GetContext());
			ClientProbes.Tickable.reset();
		}
	}
	// The clock moves before the services run, so they already see the start time plus the 0.5
	// second step.
	const FString At = FString::Printf("services at %.3f", Start + 0.5);
	EXPECT_EQ(Events(), (TArray<FString>{
		"Host: " + At, "Host: tickable", "Host: timer", "Host: network", "Host: garbage collected",
		"Client1: " + At, "Client1: tickable", "Client1: timer", "Client1: network", "Client1: garbage collected",
	}));
	EXPECT_EQ(Simulation.GetFrameNumber(), 1);
	EXPECT_EQ(Host.GetFrameNumber(), 1);
}

TEST(FSimulation, RunUntilStopsWhenThePredicateHolds)
{
	FSimulation Simulation;
	FGameProcess& Host = Simulation.AddProcess(Params("Host"));
	const int64 Before = Simulation.GetFrameNumber();
	EXPECT_TRUE(Simulation.RunUntil([&] { return Host.GetFrameNumber() == 3; }, 10));
	EXPECT_EQ(Simulation.GetFrameNumber() - Before, 3);
	// A predicate that never holds uses up its limit: 3 frames from the first call plus 4 here
	// make 7.
	EXPECT_FALSE(Simulation.RunUntil([] { return false; }, 4));
	EXPECT_EQ(Simulation.GetFrameNumber() - Before, 7);
}

TEST(FSimulation, DuplicateNamesAreMadeUnique)
{
	FSimulation Simulation;
	Simulation.AddProcess(Params("Host"));
	// Opened before the second AddProcess, whose warning it has to catch.
	FLogCapture Capture;
	FGameProcess& Second = Simulation.AddProcess(Params("Host"));
	EXPECT_EQ(Second.GetName(), "Host2");
	EXPECT_TRUE(Capture.Contains(FName("LogEngine"), ELogVerbosity::Warning, "AddProcess: a process named Host exists; the new one is Host2"));
}
