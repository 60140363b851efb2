#pragma once

#include "HAL/CoreTypes.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"

// The one clock of the whole run, shared by every simulated process: nothing reads the real
// clock. FDateTime::UtcNow/Now and FPlatformTime::Seconds read it; tests and the frame loop move
// it. Platform seconds start at 0 and only move forward; the UTC time starts at DefaultUtcStart
// and can also be set.
class FSimulatedClock
{
public:
	static constexpr FDateTime DefaultUtcStart() { return FDateTime(FDateTime::UnixEpochTicks + 1767225600LL * ETimespan::TicksPerSecond); }

	static FDateTime GetUtcNow();
	// Moves the UTC time only; platform seconds are monotonic and stay where they are.
	static void SetUtcNow(const FDateTime& UtcNow);
	static double GetPlatformSeconds();
	static int64 GetPlatformTicks();
	// Moves both clocks forward. A negative delta is refused with a Warning on LogCore.
	static void Advance(const FTimespan& Delta);
	static void Advance(double Seconds) { Advance(FTimespan::FromSeconds(Seconds)); }
	// Back to DefaultUtcStart and platform second 0, for tests that need a known start.
	static void Reset();
};
