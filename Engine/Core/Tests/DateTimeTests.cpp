/*
 * Checks FDateTime's tick arithmetic, calendar maths, text formats and clock access against fixed
 * dates. Out-of-range input is treated by its route: arithmetic and Unix timestamps saturate at
 * MinValue or MaxValue, the parsers return false and leave their output alone, and the component
 * constructor asserts. Reading the current time goes through the simulated clock, so the test that
 * needs it installs a scoped clock first and the results do not depend on the machine.
 */
#include "Misc/DateTime.h"
#include "Misc/SimulatedClock.h"

#include "CoreTestSupport/ScopedSimulatedClock.h"

#include <gtest/gtest.h>

TEST(FDateTime, UnixTimestampsBothWays)
{
	EXPECT_EQ(FDateTime(1970, 1, 1).GetTicks(), FDateTime::UnixEpochTicks);
	EXPECT_EQ(FDateTime(1970, 1, 1).ToUnixTimestamp(), 0);
	// From 1970 to 2026 there are 56 years with 14 leap days: 56 * 365 + 14 = 20454 days, times
	// 86400 seconds gives 1767225600.
	EXPECT_EQ(FDateTime(2026, 1, 1).ToUnixTimestamp(), 1767225600);
	EXPECT_EQ(FDateTime::FromUnixTimestamp(1767225600), FDateTime(2026, 1, 1));
	// A fraction of a second is dropped, never rounded up.
	EXPECT_EQ((FDateTime(2026, 1, 1) + FTimespan::FromMilliseconds(999.0)).ToUnixTimestamp(), 1767225600);
	// A second has 10,000,000 ticks, so this is one tick short of the next second and must still
	// count as the old one.
	EXPECT_EQ((FDateTime(2026, 1, 1) + FTimespan(9999999)).ToUnixTimestamp(), 1767225600);
	EXPECT_DOUBLE_EQ((FDateTime(1970, 1, 1) + FTimespan::FromMilliseconds(1500.0)).ToUnixTimestampDecimal(), 1.5);

	// Timestamps from outside (presence text) may be anything: they saturate.
	EXPECT_EQ(FDateTime::FromUnixTimestamp(INT64_MAX), FDateTime::MaxValue());
	EXPECT_EQ(FDateTime::FromUnixTimestamp(INT64_MIN), FDateTime::MinValue());
	EXPECT_EQ(FDateTime::FromUnixTimestamp(0), FDateTime(1970, 1, 1));
	// Negative timestamps are valid and reach back before 1970; -86400 is exactly one day earlier.
	EXPECT_EQ(FDateTime::FromUnixTimestamp(-86400), FDateTime(1969, 12, 31));
}

TEST(FDateTime, CalendarComponents)
{
	struct FCase
	{
		int32 Year, Month, Day, Hour, Minute, Second, Millisecond;
		EDayOfWeek DayOfWeek;
		int32 DayOfYear;
	};
	// The rows sit on calendar edges. 2000 is a leap year, so 29 February is day 31 + 29 = 60;
	// 2100 is not, so 1 March is also day 60, 31 + 28 + 1. The first and last rows are the ends of
	// the supported years.
	const FCase Cases[] = {
		{1, 1, 1, 0, 0, 0, 0, EDayOfWeek::Monday, 1},
		{1970, 1, 1, 0, 0, 0, 0, EDayOfWeek::Thursday, 1},
		{2000, 2, 29, 12, 30, 15, 500, EDayOfWeek::Tuesday, 60},
		{2024, 12, 31, 23, 59, 59, 999, EDayOfWeek::Tuesday, 366},
		{2026, 1, 1, 0, 0, 0, 0, EDayOfWeek::Thursday, 1},
		{2100, 3, 1, 6, 0, 0, 0, EDayOfWeek::Monday, 60},
		{9999, 12, 31, 23, 59, 59, 999, EDayOfWeek::Friday, 365},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(::testing::Message() << Case.Year << "-" << Case.Month << "-" << Case.Day);
		const FDateTime Date(Case.Year, Case.Month, Case.Day, Case.Hour, Case.Minute, Case.Second, Case.Millisecond);
		int32 Year = 0, Month = 0, Day = 0;
		Date.GetDate(Year, Month, Day);
		EXPECT_EQ(Year, Case.Year);
		EXPECT_EQ(Month, Case.Month);
		EXPECT_EQ(Day, Case.Day);
		EXPECT_EQ(Date.GetYear(), Case.Year);
		EXPECT_EQ(Date.GetHour(), Case.Hour);
		EXPECT_EQ(Date.GetMinute(), Case.Minute);
		EXPECT_EQ(Date.GetSecond(), Case.Second);
		EXPECT_EQ(Date.GetMillisecond(), Case.Millisecond);
		EXPECT_EQ(Date.GetDayOfWeek(), Case.DayOfWeek);
		EXPECT_EQ(Date.GetDayOfYear(), Case.DayOfYear);
		// The date part is midnight and the time of day is the remainder, so together they must
		// rebuild the value without losing a tick.
		EXPECT_EQ(Date.GetDate() + Date.GetTimeOfDay(), Date);
	}
	// Components stop at milliseconds, and one millisecond is 10000 ticks. Adding the remaining
	// 9999 reaches the last representable tick.
	EXPECT_EQ(FDateTime(9999, 12, 31, 23, 59, 59, 999) + FTimespan(9999), FDateTime::MaxValue());

	EXPECT_TRUE(FDateTime::IsLeapYear(2000));
	EXPECT_FALSE(FDateTime::IsLeapYear(1900));
	EXPECT_EQ(FDateTime::DaysInMonth(2024, 2), 29);
	EXPECT_EQ(FDateTime::DaysInMonth(2026, 2), 28);
	// A month outside 1 to 12 gives 0 days instead of an assertion.
	EXPECT_EQ(FDateTime::DaysInMonth(2026, 13), 0);
	// Validate answers without asserting, so it is the check to make before constructing from
	// components that may be wrong. Years start at 1 and hour 24 is refused.
	EXPECT_FALSE(FDateTime::Validate(2026, 2, 29, 0, 0, 0, 0));
	EXPECT_FALSE(FDateTime::Validate(0, 1, 1, 0, 0, 0, 0));
	EXPECT_FALSE(FDateTime::Validate(2026, 1, 1, 24, 0, 0, 0));
	EXPECT_TRUE(FDateTime::Validate(2024, 2, 29, 23, 59, 59, 999));
}

TEST(FDateTime, ArithmeticAndComparison)
{
	const FDateTime Start(2026, 1, 1);
	const FDateTime Later = Start + FTimespan::FromSeconds(90.0);
	EXPECT_EQ(Later - Start, FTimespan::FromSeconds(90.0));
	EXPECT_EQ(Later - FTimespan::FromSeconds(90.0), Start);
	EXPECT_TRUE(Start < Later);
	EXPECT_TRUE(Later >= Start);
	EXPECT_NE(GetTypeHash(Start), GetTypeHash(Later));
	FDateTime Moving = Start;
	// The four arguments are days, hours, minutes and seconds.
	Moving += FTimespan(1, 0, 0, 0);
	EXPECT_EQ(Moving, FDateTime(2026, 1, 2));
	// Both ends clamp instead of wrapping round, so a huge timespan cannot turn a late date into
	// an early one.
	EXPECT_EQ(FDateTime::MinValue() - FTimespan(1), FDateTime::MinValue());
	EXPECT_EQ(FDateTime::MaxValue() + FTimespan::MaxValue(), FDateTime::MaxValue());
	EXPECT_EQ(FDateTime(), FDateTime::MinValue());
}

TEST(FDateTime, FormatsAndParses)
{
	// Single-digit parts and 45 milliseconds are chosen to show the zero padding: 45 must print as
	// "045", not "45".
	const FDateTime Date(2026, 3, 7, 9, 5, 2, 45);
	EXPECT_EQ(Date.ToString().ToStdString(), "2026.03.07-09.05.02");
	EXPECT_EQ(Date.ToIso8601().ToStdString(), "2026-03-07T09:05:02.045Z");
	// Here %s stands for milliseconds, not seconds, and %j is the day of the year: 31 + 28 + 7 =
	// 66, printed as 066.
	EXPECT_EQ(Date.ToString("%y/%m/%d %H:%M:%S.%s day %j 100%%").ToStdString(), "26/03/07 09:05:02.045 day 066 100%");

	FDateTime Parsed;
	ASSERT_TRUE(FDateTime::Parse("2026.03.07-09.05.02", Parsed));
	EXPECT_EQ(Parsed, FDateTime(2026, 3, 7, 9, 5, 2));

	struct FCase
	{
		const char* Text;
		bool bValid;
		FDateTime Expected;
	};
	// Offsets are converted to UTC: 10:05:02+01:00 loses an hour and 08:05:02-0100 gains one, both
	// giving 09:05:02. Seven fraction digits map directly to ticks. The year 1 row is well formed,
	// but its UTC time would lie before MinValue, and parsing refuses it instead of saturating.
	const FCase Cases[] = {
		{"2026-03-07T09:05:02.045Z", true, Date},
		{"2026-03-07", true, FDateTime(2026, 3, 7)},
		{"2026-03-07T09:05", true, FDateTime(2026, 3, 7, 9, 5)},
		{"2026-03-07T10:05:02+01:00", true, FDateTime(2026, 3, 7, 9, 5, 2)},
		{"2026-03-07T08:05:02-0100", true, FDateTime(2026, 3, 7, 9, 5, 2)},
		{"2026-03-07T09:05:02.1234567Z", true, FDateTime(2026, 3, 7, 9, 5, 2) + FTimespan(1234567)},
		{"2026-02-30", false, FDateTime()},
		{"2026-3-07", false, FDateTime()},
		{"2026-03-07T25:00", false, FDateTime()},
		{"2026-03-07T09:05:02.Z", false, FDateTime()},
		{"2026-03-07 junk", false, FDateTime()},
		{"0001-01-01T00:00:00+01:00", false, FDateTime()},
		{"", false, FDateTime()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		// An arbitrary start value shows that a failed parse leaves the output untouched.
		FDateTime Out(12345);
		EXPECT_EQ(FDateTime::ParseIso8601(Case.Text, Out), Case.bValid);
		EXPECT_EQ(Out, Case.bValid ? Case.Expected : FDateTime(12345));
	}
	EXPECT_FALSE(FDateTime::ParseIso8601(nullptr, Parsed));
	EXPECT_FALSE(FDateTime::Parse("2026.03.07-9.05.02", Parsed));
}

TEST(FDateTime, NowReadsTheSimulatedClock)
{
	FScopedSimulatedClock Clock;
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2026, 1, 1));
	// Two separate reads compare equal because the simulated clock does not advance by itself
	// between them.
	EXPECT_EQ(FDateTime::Now(), FDateTime::UtcNow());
	FSimulatedClock::SetUtcNow(FDateTime(2030, 6, 15, 18, 30));
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2030, 6, 15, 18, 30));
	EXPECT_EQ(FDateTime::Today(), FDateTime(2030, 6, 15));
}

TEST(FDateTimeDeathTest, InvalidComponentsAreAnInvariantFailure)
{
	// EXPECT_DEATH runs the statement in a child process and matches its error output, so the
	// failed assertion does not end the test run.
	EXPECT_DEATH(FDateTime(2026, 2, 30), "Assertion failed");
}
