/*
 * Checks the handle that callers get for an asynchronous operation against the shared state that
 * completes it. The tests make a state, wrap it in a handle, attach callbacks or futures and then
 * call Complete on the state, which runs the callbacks before it returns. A result is set once and
 * stays, so callbacks attached later still receive it.
 */
#include "Online/OnlineAsyncOpHandle.h"

#include <gtest/gtest.h>

using namespace UE::Online;

namespace
{
	// The smallest operation the templates accept here: a name, empty parameters and a result with
	// one number to follow through the callbacks.
	struct FTestOp
	{
		[[maybe_unused]] static constexpr const TCHAR* Name = TEXT("TestOp");
		struct Params
		{
		};
		struct Result
		{
			int32 Value = 0;
		};
	};

	using FTestState = Private::TOnlineAsyncOpState<FTestOp>;
	using FTestResult = TOnlineResult<FTestOp>;

	struct FSharedListener
	{
		int32 Calls = 0;
		// Adds Extra rather than 1, so the total proves both that the call happened and that the
		// bound argument arrived.
		void Handle(const FTestResult&, int32 Extra) { Calls += Extra; }
	};
}

TEST(TOnlineAsyncOpHandle, CallbacksRunInOrderWhenTheOperationCompletes)
{
	auto State = std::make_shared<FTestState>();
	TOnlineAsyncOpHandle<FTestOp> Handle(State);
	TArray<FString> Calls;
	Handle.OnComplete([&Calls](const FTestResult& Result) { Calls.Add(FString::Printf("a%d", Result.GetOkValue().Value)); });
	Handle.OnComplete([&Calls](const FTestResult& Result) { Calls.Add(FString::Printf("b%d", Result.GetOkValue().Value)); });
	EXPECT_FALSE(Handle.IsComplete());
	// Before completion there is no result to point at, so callers must check for null.
	EXPECT_EQ(Handle.TryGetResult(), nullptr);

	State->Complete(FTestResult(FTestOp::Result{4}));
	EXPECT_EQ(Calls, TArray<FString>({"a4", "b4"}));
	// Completes once.
	State->Complete(FTestResult(Errors::Cancelled()));
	EXPECT_TRUE(Handle.TryGetResult()->IsOk());
	EXPECT_EQ(Calls.Num(), 2);
}

TEST(TOnlineAsyncOpHandle, CallbackAddedAfterCompletionRunsAtOnce)
{
	auto State = std::make_shared<FTestState>();
	// Completed before a handle exists; the result lives in the state, not in the handle.
	State->Complete(FTestResult(Errors::NotFound()));
	TOnlineAsyncOpHandle<FTestOp> Handle(State);
	bool bCalled = false;
	Handle.OnComplete([&bCalled](const FTestResult& Result)
	{
		bCalled = true;
		EXPECT_EQ(Result.GetErrorValue(), Errors::NotFound());
	});
	EXPECT_TRUE(bCalled);
}

TEST(TOnlineAsyncOpHandle, TakesMoveOnlyCallbacksAndChainsIntoFutures)
{
	auto State = std::make_shared<FTestState>();
	TOnlineAsyncOpHandle<FTestOp> Handle(State);
	TPromise<int32> Promise;
	// The future has to be taken before the promise is moved into the callback below.
	TFuture<int32> FromPromise = Promise.GetFuture();
	// The captured promise makes the lambda move-only, and SetValue changes that capture, hence
	// mutable.
	Handle.OnComplete([Promise = std::move(Promise)](const FTestResult& Result) mutable { Promise.SetValue(Result.GetOkValue().Value); });
	// Next passes on what the callback returns: 21 * 2 = 42.
	TFuture<int32> Doubled = Handle.Next([](const FTestResult& Result) { return Result.GetOkValue().Value * 2; });
	TFuture<FTestResult> Whole = Handle.GetFuture();

	State->Complete(FTestResult(FTestOp::Result{21}));
	ASSERT_TRUE(FromPromise.IsReady());
	EXPECT_EQ(FromPromise.Get(), 21);
	EXPECT_EQ(Doubled.Get(), 42);
	EXPECT_EQ(Whole.Get().GetOkValue().Value, 21);
}

TEST(TOnlineAsyncOpHandle, SharedObjectCallbacksAreSkippedOnceTheObjectIsGone)
{
	auto State = std::make_shared<FTestState>();
	TOnlineAsyncOpHandle<FTestOp> Handle(State);
	auto Kept = std::make_shared<FSharedListener>();
	auto Dropped = std::make_shared<FSharedListener>();
	std::weak_ptr<FSharedListener> WeakDropped = Dropped;
	Handle.OnComplete(Kept, &FSharedListener::Handle, 2);
	Handle.OnComplete(Dropped, &FSharedListener::Handle, 3);
	// Releases the test's only strong reference. The pending callback must not call into the
	// object after this, and WeakDropped shows that nothing else still owns it.
	Dropped.reset();
	State->Complete(FTestResult(FTestOp::Result{}));
	EXPECT_EQ(Kept->Calls, 2);
	EXPECT_TRUE(WeakDropped.expired());
}

TEST(TOnlineAsyncOpHandle, InvalidHandleIgnoresCallbacks)
{
	TOnlineAsyncOpHandle<FTestOp> Handle;
	EXPECT_FALSE(Handle.IsValid());
	// A default handle has no state, so the callback is dropped; if it ran, ADD_FAILURE would fail
	// the test.
	Handle.OnComplete([](const FTestResult&) { ADD_FAILURE(); });
	EXPECT_FALSE(Handle.IsComplete());
}
