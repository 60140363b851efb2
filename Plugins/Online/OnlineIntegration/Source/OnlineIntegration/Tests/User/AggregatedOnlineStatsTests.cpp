/*
 * Checks the arithmetic and the lookup behind aggregate stats, which count how many other stats
 * are positive. One function reads a set of stat values and returns how much to add to the stored
 * aggregate, or that the aggregate is missing. The other takes updated stats and finds the
 * aggregates that count at least one of them. Both are called directly on plain values, without
 * online services.
 */
#include "User/AggregatedOnlineStats.h"

#include <gtest/gtest.h>

#include <limits>

using namespace UE::Online;
using namespace UE::OnlineIntegration;

namespace
{
	// Two of the five stats count, kills and flag, so the target is 2 whatever the aggregate
	// holds. The aggregate itself is not counted, or the stored value 2 would ask for one more.
	TMap<FString, FStatValue> Counted(const FStatValue& Aggregate)
	{
		TMap<FString, FStatValue> Stats;
		Stats.Add(FString("kills"), FStatValue(static_cast<int64>(5)));
		Stats.Add(FString("wins"), FStatValue(static_cast<int64>(0)));
		Stats.Add(FString("flag"), FStatValue(true));
		Stats.Add(FString("ratio"), FStatValue(-0.5));
		Stats.Add(FString("title"), FStatValue(FString("champion")));
		Stats.Add(FString("Veteran"), Aggregate);
		return Stats;
	}
}

TEST(AggregatedOnlineStats, AnswerRaisesTheAggregateToThePositiveCountAndNeverLowersIt)
{
	constexpr int64 Max = std::numeric_limits<int64>::max();
	struct FCase
	{
		const char* Name;
		FStatValue Stored;
		int64 Delta;
	};
	// Kills 5 and the flag count; wins 0, a negative ratio and a text do not.
	const FCase Cases[] = {
		{"below", FStatValue(static_cast<int64>(1)), 1},
		{"at", FStatValue(static_cast<int64>(2)), 0},
		{"above", FStatValue(static_cast<int64>(7)), 0},
		{"above, beyond 32 bits", FStatValue((int64{1} << 32) + 1), 0},
		{"negative", FStatValue(static_cast<int64>(-3)), 5},
		{"at the bottom of the range", FStatValue(std::numeric_limits<int64>::min()), Max},
		// Not a number: read as 0.
		{"a double", FStatValue(1.5), 2},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Asked for in another case than the stored "Veteran", so the name must be found
		// regardless of case.
		const FAggregatedStatRaise Raise = ReadAggregatedStatAnswer(Counted(Case.Stored), FString("VETERAN"));
		EXPECT_FALSE(Raise.bMissing);
		EXPECT_EQ(Raise.Delta, Case.Delta);
	}

	// An absent aggregate is reported as missing, which differs from one that is present but not a
	// number and reads as 0.
	TMap<FString, FStatValue> WithoutAggregate = Counted(FStatValue());
	WithoutAggregate.Remove(FString("Veteran"));
	EXPECT_TRUE(ReadAggregatedStatAnswer(WithoutAggregate, FString("Veteran")).bMissing);
}

TEST(AggregatedOnlineStats, UpdatesFindEachAggregateCountingThemOnceInOrder)
{
	// Both stats of "a" are updated, yet its position may appear once only. "c" matches in spite
	// of its case, "b" does not match on the shorter "death", and "d" counts nothing and is never
	// found.
	TArray<FAggregatedOnlineStat> Aggregates;
	Aggregates.Add({FString("a"), {FString("kills"), FString("wins")}});
	Aggregates.Add({FString("b"), {FString("deaths")}});
	Aggregates.Add({FString("c"), {FString("WINS")}});
	Aggregates.Add({FString("d"), {}});
	TMap<FString, FStatValue> Updated;
	Updated.Add(FString("wins"), FStatValue(static_cast<int64>(1)));
	Updated.Add(FString("kills"), FStatValue(static_cast<int64>(1)));
	// Only whole names count.
	Updated.Add(FString("death"), FStatValue(static_cast<int64>(1)));

	TArray<int32> Positions;
	FindAggregatedStatsCounting(Aggregates, Updated, Positions);
	// Positions are indexes into Aggregates, in ascending order.
	EXPECT_EQ(Positions, (TArray<int32>{0, 2}));
}
