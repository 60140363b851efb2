/*
 * Checks the simulated clock that replaces real time for both UTC and platform time. Advance moves
 * the two together, while SetUtcNow shifts only the calendar side. Each test opens an
 * FScopedSimulatedClock first, and the expected values count from its fixed start.
 */
#include "HAL/PlatformTime.h"
#include "Logging/LogMacros.h"
#include "Misc/ProcessContext.h"
#include "Misc/SimulatedClock.h"

#include "CoreTestSupport/ScopedSimulatedClock.h"

#include <gtest/gtest.h>

TEST(FSimulatedClock, StartsAtAFixedDateAndPlatformZero)
{
	FScopedSimulatedClock Clock;
	EXPECT_EQ(FSimulatedClock::GetUtcNow(), FDateTime(2026, 1, 1));
	EXPECT_EQ(FSimulatedClock::GetUtcNow().ToUnixTimestamp(), 1767225600);
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 0.0);
	EXPECT_EQ(FPlatformTime::Cycles64(), 0u);
}

TEST(FSimulatedClock, AdvanceMovesBothClocksExactly)
{
	FScopedSimulatedClock Clock;
	// Many small steps add up exactly: the clock counts whole ticks.
	for (int32 Frame = 0; Frame < 600; ++Frame)
	{
		FSimulatedClock::Advance(0.25);
	}
	// 600 steps of 0.25 s make 150 s, which is 2 minutes 30 seconds on the calendar.
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 150.0);
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2026, 1, 1, 0, 2, 30));
	FSimulatedClock::Advance(FTimespan::FromMilliseconds(16.0));
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 150.016);
	EXPECT_DOUBLE_EQ(FPlatformTime::ToMilliseconds64(FPlatformTime::Cycles64()), 150016.0);
}

TEST(FSimulatedClock, SettingUtcLeavesPlatformTimeAlone)
{
	FScopedSimulatedClock Clock;
	FSimulatedClock::Advance(10.0);
	FSimulatedClock::SetUtcNow(FDateTime(2020, 5, 1));
	// Elapsed time must not jump when the date is set, even to an earlier one.
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 10.0);
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2020, 5, 1));
	FSimulatedClock::Advance(1.0);
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2020, 5, 1, 0, 0, 1));
}

TEST(FSimulatedClock, RefusesToGoBackwards)
{
	FScopedSimulatedClock Clock;
	FSimulatedClock::Advance(5.0);
	// The capture has to exist before the call whose warning it looks for.
	FLogCapture Capture;
	FSimulatedClock::Advance(-1.0);
	EXPECT_TRUE(Capture.Contains(FName("LogCore"), ELogVerbosity::Warning,
		"FSimulatedClock::Advance: negative delta -00:00:01.000 ignored, the clock only moves forward"));
	// The refused step leaves both clocks at 5 s, not at 4.
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 5.0);
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2026, 1, 1, 0, 0, 5));
}

TEST(FSimulatedClock, IsSharedByEveryProcess)
{
	FScopedSimulatedClock Clock;
	FProcessContext Host("Host");
	FProcessContext Client("Client");
	{
		FProcessScope Scope(Host);
		FSimulatedClock::Advance(3.0);
	}
	// Time advanced under the host is visible here, so the clock is not a per-process global.
	FProcessScope Scope(Client);
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds(), 3.0);
}
