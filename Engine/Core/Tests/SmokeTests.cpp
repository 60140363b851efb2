/*
 * Uses a map, delegate, promise, name and text once each through the single CoreMinimal.h include.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

TEST(CoreSmoke, Compiles)
{
	TMap<FString, int32> Map;
	Map.Add("b", 1);
	Map.Add("A", 2);
	EXPECT_EQ(*Map.Find("a"), 2);
	TMulticastDelegate<void(int32)> Delegate;
	int32 Sum = 0;
	Delegate.AddLambda([&](int32 V) { Sum += V; });
	Delegate.Broadcast(3);
	EXPECT_EQ(Sum, 3);
	TPromise<int32> Promise;
	TFuture<int32> Future = Promise.GetFuture();
	int32 Got = 0;
	// The callback is attached before the value exists, so SetValue must run it before returning
	// for the next check to hold.
	Future.Next([&](int32 V) { Got = V; });
	Promise.SetValue(5);
	EXPECT_EQ(Got, 5);
	EXPECT_EQ(FName("Hello"), FName("HELLO"));
	EXPECT_TRUE(NSLOCTEXT("A", "B", "C").IdenticalTo(NSLOCTEXT("A", "B", "C")));
}
