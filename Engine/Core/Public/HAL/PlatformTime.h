#pragma once

#include "HAL/CoreTypes.h"
#include "Misc/SimulatedClock.h"

// Platform time of the simulated run: seconds since the run started, from FSimulatedClock.
struct FPlatformTime
{
	static double Seconds() { return FSimulatedClock::GetPlatformSeconds(); }
	// One cycle is one tick of 100 nanoseconds.
	static uint64 Cycles64() { return static_cast<uint64>(FSimulatedClock::GetPlatformTicks()); }
	static double GetSecondsPerCycle64() { return 1.0 / ETimespan::TicksPerSecond; }
	static double ToMilliseconds64(uint64 Cycles) { return static_cast<double>(Cycles) * 1000.0 / ETimespan::TicksPerSecond; }
};
