/*
 * Checks time spans held as a whole number of ticks, 10,000,000 to the second. Conversions from
 * floating point round to the nearest tick, and results outside the range stick at MinValue or
 * MaxValue instead of wrapping round. The exact comparisons in these tests rely on that
 * whole-number storage.
 */
#include "Misc/Timespan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FTimespan, ConvertsUnitsToTicks)
{
	EXPECT_EQ(FTimespan::FromSeconds(1.0).GetTicks(), 10000000);
	EXPECT_EQ(FTimespan::FromMilliseconds(250.0).GetTicks(), 2500000);
	EXPECT_EQ(FTimespan::FromMicroseconds(1.0).GetTicks(), 10);
	EXPECT_EQ(FTimespan::FromMinutes(1.5).GetTicks(), 900000000);
	EXPECT_EQ(FTimespan::FromHours(1.0), FTimespan(1, 0, 0));
	EXPECT_EQ(FTimespan::FromDays(2.0), FTimespan(2, 0, 0, 0));
	// 0.25 s is not a binary-exact product of its ticks; rounding keeps it exact anyway.
	EXPECT_EQ(FTimespan::FromSeconds(0.1).GetTicks(), 1000000);
	EXPECT_EQ(FTimespan::FromSeconds(-0.5).GetTicks(), -5000000);

	// The last argument is in nanoseconds: 5,000,000 of them are the 5 milliseconds read back
	// below.
	const FTimespan Span(1, 2, 3, 4, 5000000);
	EXPECT_EQ(Span.GetDays(), 1);
	EXPECT_EQ(Span.GetHours(), 2);
	EXPECT_EQ(Span.GetMinutes(), 3);
	EXPECT_EQ(Span.GetSeconds(), 4);
	EXPECT_EQ(Span.GetFractionMilli(), 5);
	EXPECT_DOUBLE_EQ(FTimespan::FromSeconds(90.0).GetTotalMinutes(), 1.5);
	EXPECT_DOUBLE_EQ(FTimespan::FromMilliseconds(1500.0).GetTotalSeconds(), 1.5);
	EXPECT_DOUBLE_EQ(FTimespan(12, 0, 0).GetTotalDays(), 0.5);
}

TEST(FTimespan, SaturatesInsteadOfOverflowing)
{
	EXPECT_EQ(FTimespan::FromSeconds(1e300), FTimespan::MaxValue());
	EXPECT_EQ(FTimespan::FromSeconds(-1e300), FTimespan::MinValue());
	EXPECT_EQ(FTimespan::FromSeconds(std::numeric_limits<double>::infinity()), FTimespan::MaxValue());
	// NaN lies on neither side of the range, so it becomes zero and not a limit.
	EXPECT_EQ(FTimespan::FromSeconds(std::nan("")), FTimespan::Zero());
	EXPECT_EQ(FTimespan::MaxValue() + FTimespan(1), FTimespan::MaxValue());
	EXPECT_EQ(FTimespan::MinValue() - FTimespan(1), FTimespan::MinValue());
	// A signed minimum has no positive counterpart of the same size, so negating it, or taking its
	// duration, gives the maximum.
	EXPECT_EQ(-FTimespan::MinValue(), FTimespan::MaxValue());
	EXPECT_EQ(FTimespan::MinValue().GetDuration(), FTimespan::MaxValue());
	EXPECT_EQ(FTimespan(10) / 0.0, FTimespan::MaxValue());
	// So many days exceed the tick range, so the constructor has to saturate as well.
	EXPECT_EQ(FTimespan(INT32_MAX, INT32_MAX, 0, 0), FTimespan::MaxValue());
}

TEST(FTimespan, ArithmeticComparisonAndText)
{
	const FTimespan A = FTimespan::FromSeconds(2.0);
	const FTimespan B = FTimespan::FromSeconds(0.5);
	EXPECT_EQ(A + B, FTimespan::FromSeconds(2.5));
	EXPECT_EQ(A - B, FTimespan::FromSeconds(1.5));
	EXPECT_EQ(B - A, -FTimespan::FromSeconds(1.5));
	EXPECT_EQ(A * 1.5, FTimespan::FromSeconds(3.0));
	EXPECT_EQ(2.0 * B, FTimespan::FromSeconds(1.0));
	EXPECT_EQ(A / 4.0, B);
	EXPECT_TRUE(B < A);
	EXPECT_TRUE((B - A).GetDuration() == FTimespan::FromSeconds(1.5));

	struct FCase
	{
		FTimespan Span;
		const char* Text;
	};
	// The day count appears only when it is not zero, with a dot after it. A negative span gets
	// one leading minus, and its parts print as positive.
	const FCase Cases[] = {
		{FTimespan::Zero(), "00:00:00.000"},
		{FTimespan::FromSeconds(90.25), "00:01:30.250"},
		{FTimespan(2, 3, 0, 0), "2.03:00:00.000"},
		{-FTimespan(2, 3, 0, 0), "-2.03:00:00.000"},
		{FTimespan(0, 23, 59, 59), "23:59:59.000"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		EXPECT_EQ(Case.Span.ToString().ToStdString(), Case.Text);
	}
}
