/*
 * Pins down what TArray's calls return and leave behind: indices from adding and finding, counts
 * from removing, stable sorting, sizing, and a failed assertion on a bad index.
 */
#include "Containers/Array.h"
#include "Containers/String.h"

#include <gtest/gtest.h>

TEST(TArray, AddFindAndRemove)
{
	TArray<int32> Array{3, 1, 3, 2};
	EXPECT_EQ(Array.Add(5), 4);
	// The 1 is already at index 1, so nothing is added; the 9 on the next line is new and lands at
	// index 5.
	EXPECT_EQ(Array.AddUnique(1), 1);
	EXPECT_EQ(Array.AddUnique(9), 5);
	EXPECT_EQ(Array.Find(3), 0);
	EXPECT_EQ(Array.Find(42), INDEX_NONE);
	EXPECT_EQ(Array.IndexOfByPredicate([](int32 V) { return V > 4; }), 4);
	// Removes both 3s and closes the gaps, while RemoveSingle below takes one match at most.
	EXPECT_EQ(Array.Remove(3), 2);
	EXPECT_EQ(Array, (TArray<int32>{1, 2, 5, 9}));
	EXPECT_EQ(Array.RemoveSingle(2), 1);
	EXPECT_EQ(Array.RemoveSingle(2), 0);
	EXPECT_EQ(Array.RemoveAll([](int32 V) { return V % 2 == 1; }), 3);
	EXPECT_TRUE(Array.IsEmpty());

	TArray<FString> Names{"Epic", "Steam"};
	Names.Insert("Null", 1);
	// FString equality ignores case, and the insert has moved "Steam" from 1 to 2.
	EXPECT_EQ(Names.Find(FString("STEAM")), 2);
	EXPECT_TRUE(Names.Contains(FString("null")));
	EXPECT_EQ(Names.Pop().ToStdString(), "Steam");
	EXPECT_EQ(Names.Last().ToStdString(), "Null");
	Names.RemoveAt(0);
	EXPECT_EQ(Names.Num(), 1);
}

TEST(TArray, SortIsStable)
{
	struct FItem
	{
		int32 Key;
		char Tag;
	};
	// Equal keys must keep their order: b before d, then a before c.
	TArray<FItem> Items{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}};
	Items.Sort([](const FItem& A, const FItem& B) { return A.Key < B.Key; });
	std::string Order;
	for (const FItem& Item : Items)
	{
		Order += Item.Tag;
	}
	EXPECT_EQ(Order, "bdac");
}

TEST(TArray, SizesAndFilters)
{
	TArray<int32> Array;
	Array.SetNumZeroed(3);
	EXPECT_EQ(Array, (TArray<int32>{0, 0, 0}));
	Array.Init(7, 2);
	EXPECT_EQ(Array, (TArray<int32>{7, 7}));
	// Returns the index of the first new element, not the new size.
	EXPECT_EQ(Array.AddDefaulted(2), 2);
	EXPECT_EQ(Array.Num(), 4);
	EXPECT_EQ(Array.FilterByPredicate([](int32 V) { return V == 7; }).Num(), 2);
	Array.Reset();
	EXPECT_TRUE(Array.IsEmpty());
	EXPECT_FALSE(Array.IsValidIndex(0));
}

TEST(TArrayDeathTest, IndexOutOfRangeIsAnInvariantFailure)
{
	TArray<int32> Array{1};
	EXPECT_DEATH((void)Array[1], "Assertion failed");
}
