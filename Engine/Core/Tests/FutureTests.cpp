/*
 * Follows values from a promise through its future into continuations, using traces and counters
 * to show when each one runs. Continuations run inside the call that supplies the value, or at
 * once if it is already there, so the tests need no threads or waiting. Later tests cover shared
 * futures, joining several futures, and promises dropped without a value or set twice. Broken
 * promises are counted in a static counter, which the test compares with earlier readings.
 */
#include "Async/Future.h"
#include "Containers/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(TFuture, ContinuationRunsSynchronouslyWhenTheValueIsSet)
{
	TPromise<int32> Promise;
	TFuture<int32> Future = Promise.GetFuture();
	std::string Trace;
	// Next leaves Future usable, so its value can still be read at the end, and dropping the
	// returned future does not cancel the continuation.
	Future.Next([&](int32 Value) { Trace += "continued " + std::to_string(Value) + ";"; });
	EXPECT_FALSE(Future.IsReady());
	Trace += "before;";
	// The continuation finishes before SetValue returns, which puts "continued 7;" ahead of
	// "after;".
	Promise.SetValue(7);
	Trace += "after;";
	EXPECT_EQ(Trace, "before;continued 7;after;");
	EXPECT_TRUE(Future.IsReady());
	EXPECT_EQ(Future.Get(), 7);
	EXPECT_TRUE(Promise.IsSet());
}

TEST(TFuture, ContinuationOnAFulfilledFutureRunsAtOnce)
{
	TFuture<FString> Future = MakeFulfilledFuture<FString>("ready");
	bool bRan = false;
	Future.Next([&](const FString& Value) { bRan = Value == "ready"; });
	EXPECT_TRUE(bRan);

	TPromise<int32> Promise = MakeFulfilledPromise<int32>(3);
	TFuture<int32> FromPromise = Promise.GetFuture();
	// Consume takes the value and gives up the future's state, hence the invalid future below,
	// unlike Get.
	EXPECT_EQ(FromPromise.Consume(), 3);
	EXPECT_FALSE(FromPromise.IsValid());
}

TEST(TFuture, ThenAndNextChain)
{
	TPromise<int32> Promise;
	std::string Trace;
	// Then hands its callback the finished future, Next the value itself. With 21 the first step
	// returns 42 and the second the text "42".
	TFuture<FString> Last = Promise.GetFuture()
		.Then([&](TFuture<int32> Ready) { Trace += "then;"; return Ready.Get() * 2; })
		.Next([&](int32 Doubled) { Trace += "next;"; return FString::FromInt(Doubled); });
	EXPECT_FALSE(Last.IsReady());
	Promise.SetValue(21);
	ASSERT_TRUE(Last.IsReady());
	EXPECT_EQ(Last.Get().ToStdString(), "42");
	EXPECT_EQ(Trace, "then;next;");
}

TEST(TFuture, VoidFutures)
{
	TPromise<void> Promise;
	int32 Calls = 0;
	// A void future calls its continuation without arguments, yet the result can carry a value.
	TFuture<int32> After = Promise.GetFuture().Next([&] { ++Calls; return 5; });
	Promise.SetValue();
	EXPECT_EQ(Calls, 1);
	EXPECT_EQ(After.Get(), 5);

	// The reverse case: a continuation returning nothing turns a value future into a void one.
	TFuture<void> Done = MakeFulfilledFuture<int32>(1).Next([&](int32) { ++Calls; });
	EXPECT_TRUE(Done.IsReady());
	EXPECT_EQ(Calls, 2);
}

TEST(TFuture, ContinuationMayDestroyThePromise)
{
	auto Promise = std::make_unique<TPromise<int32>>();
	TFuture<int32> Future = Promise->GetFuture();
	int32 Seen = 0;
	// Destroys the promise while its own SetValue is still running. The value must therefore live
	// in state that the future keeps alive, not in the promise.
	Future.Next([&](int32 Value) { Seen = Value; Promise.reset(); });
	Promise->SetValue(9);
	EXPECT_EQ(Seen, 9);
	EXPECT_EQ(Promise, nullptr);
	EXPECT_EQ(Future.Get(), 9);
}

TEST(TSharedFuture, SeveralHoldersContinue)
{
	TPromise<int32> Promise;
	TSharedFuture<int32> Shared = Promise.GetFuture().Share();
	TSharedFuture<int32> Copy = Shared;
	int32 Sum = 0;
	Shared.Next([&](int32 V) { Sum += V; });
	// The factor 10 tells the two continuations apart: 2 + 2 * 10 = 22, so a lost or repeated one
	// changes the sum.
	Copy.Next([&](int32 V) { Sum += V * 10; });
	Promise.SetValue(2);
	EXPECT_EQ(Sum, 22);
	EXPECT_EQ(Copy.Get(), 2);
}

TEST(WhenAll, KeepsInputOrderWhateverTheCompletionOrder)
{
	TPromise<int32> First;
	TPromise<int32> Second;
	TPromise<int32> Third;
	TArray<TFuture<int32>> Futures;
	Futures.Add(First.GetFuture());
	Futures.Add(Second.GetFuture());
	Futures.Add(Third.GetFuture());
	TFuture<TArray<int32>> All = WhenAll(std::move(Futures));
	// Completed in the order 3, 1, 2, so results collected by completion would come out
	// differently from the expected 1, 2, 3.
	Third.SetValue(3);
	First.SetValue(1);
	EXPECT_FALSE(All.IsReady());
	Second.SetValue(2);
	ASSERT_TRUE(All.IsReady());
	EXPECT_EQ(All.Get(), (TArray<int32>{1, 2, 3}));
}

TEST(WhenAll, EmptyInputCompletesAtOnce)
{
	// With no input there is no last future to trigger completion, so the result must be ready
	// from the start.
	TFuture<TArray<int32>> All = WhenAll(TArray<TFuture<int32>>());
	ASSERT_TRUE(All.IsReady());
	EXPECT_TRUE(All.Get().IsEmpty());
}

TEST(TPromise, DroppedPromiseIsDetected)
{
	// The counter is static, so only differences between readings mean anything here.
	const int64 Before = FPromiseDiagnostics::GetBrokenPromiseCount();
	TFuture<int32> Orphan;
	bool bRan = false;
	{
		TPromise<int32> Promise;
		Orphan = Promise.GetFuture();
		Orphan.Next([&](int32) { bRan = true; });
	}
	// Broken and ready are separate states: no value will come, so the continuation stays
	// uncalled.
	EXPECT_TRUE(Orphan.IsBroken());
	EXPECT_FALSE(Orphan.IsReady());
	EXPECT_FALSE(bRan);
	// The promise itself, and the one of the continuation that now never runs, once Orphan goes.
	EXPECT_GE(FPromiseDiagnostics::GetBrokenPromiseCount(), Before + 1);

	// Orphan lives until the test ends, so its pending continuation cannot raise the count between
	// this reading and the final one.
	const int64 AfterBroken = FPromiseDiagnostics::GetBrokenPromiseCount();
	{
		TPromise<int32> Kept;
		TFuture<int32> Future = Kept.GetFuture();
		Kept.SetValue(1);
	}
	{
		// Moving a promise away does not count as breaking it.
		TPromise<int32> Source;
		TFuture<int32> Future = Source.GetFuture();
		TPromise<int32> Target = std::move(Source);
		Target.SetValue(2);
		EXPECT_EQ(Future.Get(), 2);
	}
	EXPECT_EQ(FPromiseDiagnostics::GetBrokenPromiseCount(), AfterBroken);
}

TEST(TPromiseDeathTest, SecondValueIsAnInvariantFailure)
{
	TPromise<int32> Promise;
	Promise.SetValue(1);
	// GoogleTest runs the statement in a child process, so the failed assertion does not end this
	// one.
	EXPECT_DEATH(Promise.SetValue(2), "Assertion failed");
}
