#pragma once

#include "Misc/SimulatedClock.h"

// Starts a test on the default simulated time and puts the run's clock back to it afterwards,
// so tests that move the clock do not leak time into the next one.
class FScopedSimulatedClock
{
public:
	FScopedSimulatedClock() { FSimulatedClock::Reset(); }
	~FScopedSimulatedClock() { FSimulatedClock::Reset(); }
	FScopedSimulatedClock(const FScopedSimulatedClock&) = delete;
	FScopedSimulatedClock& operator=(const FScopedSimulatedClock&) = delete;
};
