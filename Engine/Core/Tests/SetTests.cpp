/*
 * Checks that a set of strings keeps insertion order, treats items differing only in case as
 * duplicates, and tolerates removal of other items while it is being iterated. Items() joins the
 * contents in iteration order, so one string comparison covers both membership and order.
 */
#include "Containers/Set.h"
#include "Containers/String.h"

#include <gtest/gtest.h>

namespace
{
	std::string Items(const TSet<FString>& Set)
	{
		std::string Out;
		for (const FString& Item : Set)
		{
			Out += Item.ToStdString();
		}
		return Out;
	}
}

TEST(TSet, KeepsInsertionOrderAndRefusesDuplicates)
{
	TSet<FString> Set;
	bool bAlready = true;
	Set.Add("b", &bAlready);
	EXPECT_FALSE(bAlready);
	Set.Add("a");
	Set.Add("B", &bAlready);
	EXPECT_TRUE(bAlready);
	EXPECT_EQ(Items(Set), "ba");
	ASSERT_NE(Set.Find("A"), nullptr);
	EXPECT_EQ(Set.Find("A")->ToStdString(), "a");
	EXPECT_EQ(Set.Remove("x"), 0);
	EXPECT_EQ(Set.Remove("B"), 1);
	// Only "a" is left here, so "c" and "b" go in behind it and the second "a" is refused.
	Set.Append(TArray<FString>{"c", "a", "b"});
	EXPECT_EQ(Items(Set), "acb");
	EXPECT_EQ(Set.Array(), (TArray<FString>{"a", "c", "b"}));
}

TEST(TSet, RemovingOtherItemsDuringIterationIsSafe)
{
	TSet<FString> Set{"a", "b", "c"};
	std::string Visited;
	for (const FString& Item : Set)
	{
		Visited += Item.ToStdString();
		if (Item == "a")
		{
			Set.Remove("b");
		}
	}
	EXPECT_EQ(Visited, "ac");
}

TEST(TSet, CopyMoveAndEquality)
{
	TSet<FString> Original{"x", "y"};
	TSet<FString> Copy = Original;
	Copy.Add("z");
	EXPECT_EQ(Original.Num(), 2);
	TSet<FString> Moved = std::move(Copy);
	EXPECT_TRUE(Copy.IsEmpty());
	EXPECT_TRUE(Moved.Contains("Z"));
	// Neither order nor case matters to set equality.
	EXPECT_TRUE((TSet<FString>{"y", "X"}) == Original);
	EXPECT_FALSE(Moved == Original);
}
