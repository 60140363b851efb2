/*
 * Keeps a simulated UTC date and a separate platform tick count in one function-local static that
 * the whole run shares. Advance moves both together, SetUtcNow changes the date alone and leaves
 * the tick count as it was, and Reset puts both back to their starting values.
 */
#include "Misc/SimulatedClock.h"

#include "Logging/LogMacros.h"

namespace
{
	// Run-wide on purpose: simulated processes share one world clock.
	struct FClockState
	{
		FDateTime UtcNow = FSimulatedClock::DefaultUtcStart();
		int64 PlatformTicks = 0;
	};

	FClockState& Clock()
	{
		static FClockState State;
		return State;
	}
}

FDateTime FSimulatedClock::GetUtcNow()
{
	return Clock().UtcNow;
}

void FSimulatedClock::SetUtcNow(const FDateTime& UtcNow)
{
	Clock().UtcNow = UtcNow;
}

double FSimulatedClock::GetPlatformSeconds()
{
	return static_cast<double>(Clock().PlatformTicks) / ETimespan::TicksPerSecond;
}

int64 FSimulatedClock::GetPlatformTicks()
{
	return Clock().PlatformTicks;
}

void FSimulatedClock::Advance(const FTimespan& Delta)
{
	if (Delta.GetTicks() < 0)
	{
		UE_LOG(LogCore, Warning, "FSimulatedClock::Advance: negative delta %s ignored, the clock only moves forward", *Delta.ToString());
		return;
	}
	FClockState& State = Clock();
	State.UtcNow += Delta;
	// Saturates at the int64 limit, so a huge delta pins the counter there instead of wrapping it
	// backwards.
	State.PlatformTicks = UE::Core::Private::SaturatingAdd(State.PlatformTicks, Delta.GetTicks());
}

void FSimulatedClock::Reset()
{
	Clock() = FClockState();
}
