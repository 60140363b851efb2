/*
 * Checks a hash map that keeps insertion order, mostly with string keys that compare without case.
 * A helper joins the keys into one string, so order and content are tested together. The tests
 * cover replacing, removing while iterating, lookups with defaults, copies, moves and values that
 * can only be moved.
 */
#include "Containers/Map.h"
#include "Containers/String.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
	// Joins the keys in iteration order; single-letter keys keep the result unambiguous.
	std::string Keys(const TMap<FString, int32>& Map)
	{
		std::string Out;
		for (const auto& Pair : Map)
		{
			Out += Pair.Key.ToStdString();
		}
		return Out;
	}
}

TEST(TMap, IteratesInInsertionOrder)
{
	TMap<FString, int32> Map;
	Map.Add("c", 1);
	Map.Add("a", 2);
	Map.Add("b", 3);
	EXPECT_EQ(Keys(Map), "cab");
	// Replacing a value keeps the entry where it was.
	Map.Add("A", 20);
	// "A" finds the entry "a", whose value changes while key spelling and position stay.
	EXPECT_EQ(Keys(Map), "cab");
	EXPECT_EQ(Map.FindRef("a"), 20);
	// Removing and adding again loses the old place: "cab" becomes "ab", then "abc".
	Map.Remove("c");
	Map.Add("c", 4);
	EXPECT_EQ(Keys(Map), "abc");
}

TEST(TMap, RemovingOtherEntriesDuringIterationIsSafe)
{
	TMap<FString, int32> Map{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
	std::string Visited;
	// Both removals happen while It is in use: "c" goes before it is reached, "a" after it was
	// visited, so the walk sees "abd" and "bd" remains.
	for (auto It = Map.begin(); It != Map.end(); ++It)
	{
		Visited += It->Key.ToStdString();
		if (It->Key == "a")
		{
			// A handler removing a later entry and an earlier one while the caller walks the map.
			Map.Remove("c");
		}
		if (It->Key == "b")
		{
			Map.Remove("a");
		}
	}
	EXPECT_EQ(Visited, "abd");
	EXPECT_EQ(Keys(Map), "bd");

	for (auto It = Map.begin(); It != Map.end();)
	{
		// Erase returns the iterator to continue from, so the loop must not advance again after
		// it.
		It = It->Key == "b" ? Map.Erase(It) : std::next(It);
	}
	EXPECT_EQ(Keys(Map), "d");
	EXPECT_EQ(Map.RemoveAll([](const auto& Pair) { return Pair.Value == 4; }), 1);
	EXPECT_TRUE(Map.IsEmpty());
}

TEST(TMap, FindOrAddRemoveAndLookUps)
{
	TMap<FString, int32> Map;
	int32& Counter = Map.FindOrAdd("hits");
	// A newly added entry starts at 0; the other spelling below reaches the same one, giving 2.
	++Counter;
	++Map.FindOrAdd("HITS");
	EXPECT_EQ(Map.FindRef("hits"), 2);
	EXPECT_EQ(Map.FindOrAdd("misses", 5), 5);
	// The default applies only when the key is added, so 9 is ignored.
	EXPECT_EQ(Map.FindOrAdd("misses", 9), 5);
	EXPECT_EQ(Map.FindRef("absent"), 0);
	EXPECT_EQ(Map.Find("absent"), nullptr);
	ASSERT_NE(Map.FindKey(5), nullptr);
	EXPECT_EQ(Map.FindKey(5)->ToStdString(), "misses");

	int32 Removed = 0;
	EXPECT_TRUE(Map.RemoveAndCopyValue("hits", Removed));
	EXPECT_EQ(Removed, 2);
	EXPECT_FALSE(Map.RemoveAndCopyValue("hits", Removed));
	EXPECT_EQ(Map.Remove("hits"), 0);
	EXPECT_EQ(Map.FindAndRemoveChecked("misses"), 5);
	EXPECT_TRUE(Map.IsEmpty());
}

TEST(TMap, CopiesAreIndependentAndMovesKeepTheIndex)
{
	TMap<FString, int32> Original{{"x", 1}, {"y", 2}};
	TMap<FString, int32> Copy = Original;
	Copy.Add("z", 3);
	Copy["x"] = 10;
	EXPECT_EQ(Original.Num(), 2);
	EXPECT_EQ(Original.FindRef("x"), 1);
	EXPECT_EQ(Keys(Copy), "xyz");
	EXPECT_FALSE(Copy == Original);

	TMap<FString, int32> Moved = std::move(Copy);
	EXPECT_TRUE(Copy.IsEmpty());
	// A lookup, unlike iteration, needs the hash index, so this shows that the index moved along
	// with the entries.
	EXPECT_EQ(Moved.FindRef("Z"), 3);
	Moved.Remove("y");
	EXPECT_EQ(Keys(Moved), "xz");

	// Going through a reference makes the next line a self-move, which must keep the contents.
	TMap<FString, int32>& Self = Moved;
	Moved = std::move(Self);
	EXPECT_EQ(Moved.Num(), 2);
	const TMap<FString, int32>& Alias = Moved;
	Moved = Alias;
	EXPECT_EQ(Keys(Moved), "xz");

	TMap<FString, int32> Reordered{{"y", 2}, {"x", 1}};
	// Equality ignores order: the same pairs match although they were inserted the other way
	// round.
	EXPECT_TRUE(Reordered == Original);
}

TEST(TMap, HoldsMoveOnlyValues)
{
	TMap<int32, std::unique_ptr<int32>> Map;
	Map.Add(1, std::make_unique<int32>(11));
	// unique_ptr cannot be copied, so this compiles only if adding moves the value in.
	Map.Emplace(2, std::make_unique<int32>(22));
	ASSERT_NE(Map.Find(2), nullptr);
	EXPECT_EQ(**Map.Find(2), 22);
	TArray<int32> KeyList;
	EXPECT_EQ(Map.GetKeys(KeyList), 2);
	EXPECT_EQ(KeyList, (TArray<int32>{1, 2}));
}
