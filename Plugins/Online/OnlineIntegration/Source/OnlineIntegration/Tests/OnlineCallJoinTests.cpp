/*
 * Checks how WhenAllCallsSucceed folds several bool futures into one. FCalls keeps the promise
 * side of each call, so a test chooses when and in what order the calls answer while it watches
 * the joined future. The cases cover answer order, an empty list, futures fulfilled beforehand, a
 * continuation that starts a further join, and a promise that goes away unanswered.
 */
#include "OnlineCallJoin.h"

#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <vector>

using UE::OnlineIntegration::WhenAllCallsSucceed;

namespace
{
	struct FCalls
	{
		explicit FCalls(int32 Count)
		{
			TArray<TFuture<bool>> Futures;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				Futures.Add(Promises.Emplace_GetRef().GetFuture());
			}
			// Futures can only be moved, so the whole array is handed over; the promises stay
			// behind to answer through.
			Joined = WhenAllCallsSucceed(std::move(Futures));
		}
		TArray<TPromise<bool>> Promises;
		TFuture<bool> Joined;
	};
}

TEST(OnlineCallJoin, CompletesOnTheLastAnswerWithTheConjunction)
{
	struct FCase
	{
		const char* Name;
		std::vector<bool> Answers;
		TArray<int32> Order;
		bool bExpected;
	};
	const FCase Cases[] = {
		{"all succeed", {true, true, true}, {0, 1, 2}, true},
		{"all succeed, answered backwards", {true, true, true}, {2, 1, 0}, true},
		{"the first fails", {false, true, true}, {0, 1, 2}, false},
		{"the last to answer fails", {true, true, false}, {0, 1, 2}, false},
		{"a failure answered first", {true, false}, {1, 0}, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FCalls Calls(static_cast<int32>(Case.Answers.size()));
		for (int32 Step = 0; Step < Case.Order.Num(); ++Step)
		{
			// Checked before every answer, so an early failure must not complete the join while
			// another call is still open.
			EXPECT_FALSE(Calls.Joined.IsReady());
			const int32 Index = Case.Order[Step];
			// Order holds call indices: {1, 0} with answers {true, false} sets call 1 to false
			// first, then call 0 to true, and the result is false.
			Calls.Promises[Index].SetValue(Case.Answers[Index]);
		}
		ASSERT_TRUE(Calls.Joined.IsReady());
		EXPECT_EQ(Calls.Joined.Get(), Case.bExpected);
	}
}

TEST(OnlineCallJoin, NoCallsSucceedAtOnce)
{
	TFuture<bool> Joined = WhenAllCallsSucceed(TArray<TFuture<bool>>());
	ASSERT_TRUE(Joined.IsReady());
	EXPECT_TRUE(Joined.Get());
}

TEST(OnlineCallJoin, AnswersInsideTheCallAndAContinuationThatReenters)
{
	// Futures that are already fulfilled, as from a provider that completes inside the call.
	TArray<TFuture<bool>> Ready;
	Ready.Add(MakeFulfilledFuture<bool>(true));
	Ready.Add(MakeFulfilledFuture<bool>(true));
	EXPECT_TRUE(WhenAllCallsSucceed(std::move(Ready)).Get());

	// The continuation of the joined result starts another join on the stack of the last answer.
	FCalls Outer(2);
	// Declared outside the continuation so that the inner promises and joined future are still
	// there to inspect afterwards.
	TSharedPtr<FCalls> Inner;
	TFuture<void> Chained = Outer.Joined.Next([&Inner](bool)
	{
		Inner = MakeShared<FCalls>(1);
		Inner->Promises[0].SetValue(false);
	});
	Outer.Promises[0].SetValue(true);
	Outer.Promises[1].SetValue(true);
	ASSERT_TRUE(Chained.IsReady());
	ASSERT_TRUE(Inner);
	EXPECT_FALSE(Inner->Joined.Get());
}

TEST(OnlineCallJoin, ABrokenCallBreaksTheResult)
{
	FCalls Calls(2);
	Calls.Promises[0].SetValue(true);
	// Destroys the second promise with no value set. The joined future must then report broken
	// rather than ready, although the first call succeeded.
	Calls.Promises.RemoveAt(1);
	EXPECT_FALSE(Calls.Joined.IsReady());
	EXPECT_TRUE(Calls.Joined.IsBroken());
}
