/*
 * Checks single-cast and multicast delegates by what their listeners leave behind. The single-cast
 * tests bind lambdas, a static function with a payload, a raw object and shared owners, then
 * compare return values, counters or a trace. The multicast tests mostly have listeners append to
 * a string, so one comparison shows both who ran and in what order. Several of them add, remove,
 * clear or broadcast again from inside a running broadcast. Each test builds its own delegate, so
 * no state passes between tests.
 */
#include "Delegates/Delegate.h"
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <string>

DECLARE_DELEGATE_RetVal_TwoParams(int32, FOnCombine, int32, int32);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnEvent, int32);

namespace
{
	// Used both as a stack object bound raw and as a shared object bound weakly.
	struct FListener : TSharedFromThis<FListener>
	{
		// Sums the arguments, so a missed or doubled call changes the total.
		int32 Received = 0;
		void OnEvent(int32 Value) { Received += Value; }
		int32 Scale(int32 A, int32 B) const { return (A + B) * 10; }
	};

	// Subtraction depends on order, so a payload passed in front would show: 5 - 2 + 100 is 103,
	// while (100, 5, 2) would give 97.
	int32 Subtract(int32 A, int32 B, int32 Bias)
	{
		return A - B + Bias;
	}
}

TEST(TDelegate, SingleCastReturnsTheBoundValue)
{
	FOnCombine Combine;
	EXPECT_FALSE(Combine.IsBound());
	// The result tells whether a call took place, so an unbound delegate gives false instead of
	// failing.
	EXPECT_FALSE(Combine.ExecuteIfBound(1, 2));

	// A new Bind replaces the former one, which lets one delegate go through the three kinds of
	// binding without Unbind.
	Combine.BindLambda([](int32 A, int32 B) { return A * B; });
	EXPECT_EQ(Combine.Execute(3, 4), 12);

	// Payload values follow the call's own arguments.
	Combine.BindStatic(&Subtract, 100);
	EXPECT_EQ(Combine.Execute(5, 2), 103);

	FListener Listener;
	Combine.BindRaw(&Listener, &FListener::Scale);
	EXPECT_EQ(Combine.Execute(1, 2), 30);
	EXPECT_TRUE(Combine.IsBoundToObject(&Listener));

	Combine.Unbind();
	EXPECT_FALSE(Combine.IsBound());
}

TEST(TDelegate, SharedPointerBindingIsSkippedAfterReset)
{
	TSharedPtr<FListener> Listener = MakeShared<FListener>();
	TDelegate<void(int32)> Delegate = TDelegate<void(int32)>::CreateSP(Listener, &FListener::OnEvent);
	EXPECT_TRUE(Delegate.ExecuteIfBound(2));
	EXPECT_EQ(Listener->Received, 2);

	int32 LambdaCalls = 0;
	auto Owner = std::make_shared<int32>(0);
	// The lambda does not capture Owner; the owner's lifetime alone decides whether the call still
	// happens.
	TDelegate<void()> Weak = TDelegate<void()>::CreateSPLambda(Owner, [&LambdaCalls] { ++LambdaCalls; });
	Weak.ExecuteIfBound();

	// These are the last strong references. If a binding held one of its own, the delegates would
	// still be bound below.
	Listener.Reset();
	Owner.reset();
	EXPECT_FALSE(Delegate.IsBound());
	EXPECT_FALSE(Delegate.ExecuteIfBound(5));
	EXPECT_FALSE(Weak.ExecuteIfBound());
	EXPECT_EQ(LambdaCalls, 1);
}

TEST(TDelegate, ExecutionSurvivesRebindingItselfDuringTheCall)
{
	TDelegate<void()> Delegate;
	std::string Trace;
	Delegate.BindLambda([&]
	{
		Trace += "first;";
		// The lambda replaces itself while it runs. Its captures must outlive the rebind, because
		// the next line still reaches Trace through them.
		Delegate.BindLambda([&] { Trace += "second;"; });
		Trace += "still running;";
	});
	Delegate.Execute();
	Delegate.Execute();
	EXPECT_EQ(Trace, "first;still running;second;");
}

TEST(TMulticastDelegate, BroadcastsInOrderOfAddition)
{
	FOnEvent Event;
	std::string Order;
	Event.AddLambda([&](int32 V) { Order += "a" + std::to_string(V); });
	const FDelegateHandle Second = Event.AddLambda([&](int32 V) { Order += "b" + std::to_string(V); });
	Event.AddLambda([&](int32 V) { Order += "c" + std::to_string(V); });
	EXPECT_EQ(Event.NumBound(), 3);
	Event.Broadcast(1);
	EXPECT_TRUE(Event.Remove(Second));
	// A handle is spent after its first removal, so the second attempt finds nothing.
	EXPECT_FALSE(Event.Remove(Second));
	Event.Broadcast(2);
	EXPECT_EQ(Order, "a1b1c1a2c2");

	// An unbound delegate is not added.
	EXPECT_FALSE(Event.Add(FOnEvent::FDelegate()).IsValid());
	Event.Clear();
	EXPECT_FALSE(Event.IsBound());
	Event.Broadcast(3);
	EXPECT_EQ(Order, "a1b1c1a2c2");
}

TEST(TMulticastDelegate, ListenerThatRemovesItselfIsCalledOnce)
{
	FOnEvent Event;
	int32 SelfCalls = 0;
	int32 OtherCalls = 0;
	FDelegateHandle Self;
	// Self is captured by reference because the handle exists only once AddLambda has returned; it
	// is filled before the first broadcast reads it.
	Self = Event.AddLambda([&](int32) { ++SelfCalls; Event.Remove(Self); });
	Event.AddLambda([&](int32) { ++OtherCalls; });
	Event.Broadcast(0);
	Event.Broadcast(0);
	EXPECT_EQ(SelfCalls, 1);
	// Removing the listener in front must not make the broadcast skip this one, so it counts both
	// rounds.
	EXPECT_EQ(OtherCalls, 2);
	EXPECT_EQ(Event.NumBound(), 1);
}

TEST(TMulticastDelegate, ListenerRemovedDuringBroadcastIsNotCalledByIt)
{
	FOnEvent Event;
	std::string Order;
	FDelegateHandle Later;
	// Later is still unset here and gets its handle on the next line, before the broadcast.
	Event.AddLambda([&](int32) { Order += "a"; Event.Remove(Later); });
	Later = Event.AddLambda([&](int32) { Order += "b"; });
	Event.AddLambda([&](int32) { Order += "c"; });
	Event.Broadcast(0);
	EXPECT_EQ(Order, "ac");
}

TEST(TMulticastDelegate, ListenerAddedDuringBroadcastWaitsForTheNextOne)
{
	FOnEvent Event;
	std::string Order;
	// Limits the listener to one addition; otherwise the second broadcast would add another.
	bool bAdded = false;
	Event.AddLambda([&](int32)
	{
		Order += "a";
		if (!bAdded)
		{
			bAdded = true;
			Event.AddLambda([&](int32) { Order += "new"; });
		}
	});
	Event.AddLambda([&](int32) { Order += "b"; });
	Event.Broadcast(0);
	EXPECT_EQ(Order, "ab");
	Event.Broadcast(0);
	EXPECT_EQ(Order, "ababnew");
}

TEST(TMulticastDelegate, NestedBroadcastAndClearDuringBroadcast)
{
	FOnEvent Event;
	std::string Order;
	Event.AddLambda([&](int32 Depth)
	{
		Order += "a" + std::to_string(Depth);
		if (Depth == 0)
		{
			// The depth check stops the recursion: depth 0 broadcasts depth 1, which runs a1, b1
			// and c1 before b0 gets its turn.
			Event.Broadcast(1);
		}
	});
	Event.AddLambda([&](int32 Depth)
	{
		Order += "b" + std::to_string(Depth);
		if (Depth == 0)
		{
			// Clearing at depth 0 also drops the listener not yet reached, so c0 is missing from
			// the result.
			Event.Clear();
		}
	});
	Event.AddLambda([&](int32 Depth) { Order += "c" + std::to_string(Depth); });
	Event.Broadcast(0);
	EXPECT_EQ(Order, "a0a1b1c1b0");
	EXPECT_FALSE(Event.IsBound());
}

TEST(TMulticastDelegate, WeakListenersAndRemoveAllByObject)
{
	FOnEvent Event;
	TSharedPtr<FListener> Gone = MakeShared<FListener>();
	auto Stays = MakeShared<FListener>();
	Event.AddSP(Gone, &FListener::OnEvent);
	Event.AddSP(Stays, &FListener::OnEvent);
	FListener Raw;
	Event.AddRaw(&Raw, &FListener::OnEvent);
	Event.AddRaw(&Raw, &FListener::OnEvent);
	Event.Broadcast(1);
	Gone.Reset();
	// The expired binding is not counted: Stays plus two raw bindings make 3.
	EXPECT_EQ(Event.NumBound(), 3);
	Event.Broadcast(2);
	EXPECT_EQ(Stays->Received, 3);
	// The same method is bound twice, so Raw gets (1 + 2) * 2 = 6, while Stays gets 3.
	EXPECT_EQ(Raw.Received, 6);

	EXPECT_TRUE(Event.IsBoundToObject(&Raw));
	// Returns the number of bindings removed, here both raw ones; Stays is untouched and later
	// reaches 3 + 4 = 7.
	EXPECT_EQ(Event.RemoveAll(&Raw), 2);
	EXPECT_FALSE(Event.IsBoundToObject(&Raw));
	Event.Broadcast(4);
	EXPECT_EQ(Raw.Received, 6);
	EXPECT_EQ(Stays->Received, 7);
}
