/*
 * Logs through the ordinary macro while a capture object is alive, then queries what it recorded.
 * Category, verbosity and exact text are compared, along with filtering by category, nesting of
 * captures and independence from the console level. Tests that change a verbosity level put it
 * back, since it outlives them.
 */
#include "Logging/LogMacros.h"

#include <gtest/gtest.h>

// Warning is the starting level and All the compile-time limit, so the test can turn on Verbose at
// run time.
DEFINE_LOG_CATEGORY_STATIC(LogCoreTestsQuiet, Warning, All);

TEST(FLogCapture, RecordsCategoryVerbosityAndExactText)
{
	FLogCapture Capture;
	UE_LOG(LogTemp, Warning, "Failed to initialize backend %s", "Epic");
	UE_LOG(LogCore, Log, "plain");
	ASSERT_EQ(Capture.GetLines().Num(), 2);
	EXPECT_EQ(Capture.GetLines()[0].Category, FName("LogTemp"));
	EXPECT_EQ(Capture.GetLines()[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_TRUE(Capture.Contains(FName("LogTemp"), ELogVerbosity::Warning, "Failed to initialize backend Epic"));
	EXPECT_FALSE(Capture.Contains(FName("LogTemp"), ELogVerbosity::Error, "Failed to initialize backend Epic"));
	// Text comparison is case-sensitive: a lower-case "f" is enough to miss.
	EXPECT_FALSE(Capture.Contains("failed to initialize backend Epic"));
	EXPECT_EQ(Capture.Count("plain"), 1);
	Capture.Clear();
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
}

TEST(FLogCapture, SuppressedLinesAreNotRecorded)
{
	FLogCapture Capture;
	UE_LOG(LogCoreTestsQuiet, Log, "too chatty");
	UE_LOG(LogCoreTestsQuiet, Warning, "heard");
	EXPECT_FALSE(Capture.Contains("too chatty"));
	EXPECT_TRUE(Capture.Contains("heard"));

	LogCoreTestsQuiet.SetVerbosity(ELogVerbosity::Verbose);
	UE_LOG(LogCoreTestsQuiet, Verbose, "now heard");
	// The category is static, so the raised level would otherwise stay for later tests in this
	// process.
	LogCoreTestsQuiet.SetVerbosity(LogCoreTestsQuiet.GetDefaultVerbosity());
	EXPECT_TRUE(Capture.Contains("now heard"));
}

TEST(FLogCapture, NestedCaptureHandsItsLinesOutward)
{
	FLogCapture Outer;
	{
		FLogCapture Inner;
		UE_LOG(LogTemp, Error, "inner line");
		EXPECT_TRUE(Inner.Contains("inner line"));
		// The inner capture keeps its lines to itself until it is destroyed, and only then passes
		// them outward.
		EXPECT_FALSE(Outer.Contains("inner line"));
	}
	EXPECT_TRUE(Outer.Contains("inner line"));
	UE_LOG(LogTemp, Error, "outer line");
	EXPECT_EQ(Outer.GetLines().Num(), 2);
}

TEST(FLog, ConsoleVerbosityDoesNotLimitCaptures)
{
	const ELogVerbosity::Type Previous = FLog::GetConsoleVerbosity();
	FLog::SetConsoleVerbosity(ELogVerbosity::NoLogging);
	FLogCapture Capture;
	UE_LOG(LogTemp, Log, "quiet on the console");
	// Restored before the check, so the console is back to normal when a failure is reported.
	FLog::SetConsoleVerbosity(Previous);
	EXPECT_TRUE(Capture.Contains("quiet on the console"));
	EXPECT_STREQ(LexToString(ELogVerbosity::Display), "Display");
}
