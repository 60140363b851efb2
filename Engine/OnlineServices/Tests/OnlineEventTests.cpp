/*
 * Checks how long a listener stays subscribed and what a broadcast does when subscriptions change
 * under it. Listeners are added through AsEvent(), which returns a handle owning the subscription,
 * and Broadcast on the callable runs them in the order they were added. Destroying, replacing or
 * unbinding the handle ends the subscription. The later tests let listeners remove, add or destroy
 * things in the middle of a broadcast, then cover weak bindings to shared objects and UObjects.
 */
#include "Online/OnlineEvent.h"

#include <gtest/gtest.h>

using namespace UE::Online;

namespace
{
	struct FTestEvent
	{
		int32 Value = 0;
	};

	using FTestEventCallable = TOnlineEventCallable<void(const FTestEvent&)>;

	struct FSharedListener
	{
		TArray<FString> Calls;
		// Extra is the argument bound when the listener was added, so "3:backend" shows the
		// event's value and the bound one arriving together.
		void Handle(const FTestEvent& Event, const FString& Extra) { Calls.Add(FString::Printf("%d:%s", Event.Value, *Extra)); }
	};
}

class UOnlineEventTestListener : public UObject
{
	DECLARE_UCLASS(UOnlineEventTestListener, UObject)
public:
	TArray<int32> Values;
	// Packs both inputs into one number: value 1 with extra 7 is stored as 107.
	void Handle(const FTestEvent& Event, int32 Extra) { Values.Add(Event.Value * 100 + Extra); }
};

IMPLEMENT_UCLASS(UOnlineEventTestListener, "/Script/OnlineServicesTests", CLASS_None)
{
}

TEST(TOnlineEvent, ListenersRunUntilTheirHandleGoes)
{
	FTestEventCallable Event;
	TArray<int32> Seen;
	{
		FOnlineEventDelegateHandle Handle = Event.AsEvent().Add([&Seen](const FTestEvent& E) { Seen.Add(E.Value); });
		EXPECT_TRUE(Handle.IsValid());
		Event.Broadcast(FTestEvent{1});
		EXPECT_EQ(Event.NumListeners(), 1);
	}
	// The handle went out of scope with the block above, so value 2 must not reach Seen.
	Event.Broadcast(FTestEvent{2});
	EXPECT_EQ(Seen, TArray<int32>({1}));
	EXPECT_EQ(Event.NumListeners(), 0);
}

TEST(TOnlineEvent, UnbindAndMoveEndSubscriptions)
{
	FTestEventCallable Event;
	int32 Calls = 0;
	FOnlineEventDelegateHandle First = Event.AsEvent().Add([&Calls](const FTestEvent&) { ++Calls; });
	// The two listeners add 1 and 10, so the total tells which of them ran. A result of 11 would
	// mean the replaced subscription was still alive.
	FOnlineEventDelegateHandle Second = Event.AsEvent().Add([&Calls](const FTestEvent&) { Calls += 10; });
	// Replacing a handle ends the subscription it held, as a map of one handle per key expects.
	First = std::move(Second);
	EXPECT_FALSE(Second.IsValid());
	Event.Broadcast(FTestEvent{});
	EXPECT_EQ(Calls, 10);
	First.Unbind();
	// Unbinding twice is allowed; the second call finds nothing to end.
	First.Unbind();
	Event.Broadcast(FTestEvent{});
	EXPECT_EQ(Calls, 10);
	EXPECT_FALSE(First.IsValid());
}

TEST(TOnlineEvent, ListenerRemovedDuringBroadcastIsNotCalledAgain)
{
	FTestEventCallable Event;
	TArray<FString> Calls;
	// The handles sit in unique pointers declared before the lambdas, so a listener can destroy
	// them through its captured references.
	TUniquePtr<FOnlineEventDelegateHandle> Later;
	TUniquePtr<FOnlineEventDelegateHandle> Self;
	Self = MakeUnique<FOnlineEventDelegateHandle>(Event.AsEvent().Add([&](const FTestEvent&)
	{
		Calls.Add("first");
		// The first listener ends its own subscription and the one after it.
		Self.reset();
		// Runs after the listener has dropped its own subscription but still reads a capture, so
		// the broadcast must keep the running callable alive until it returns.
		Later.reset();
	}));
	Later = MakeUnique<FOnlineEventDelegateHandle>(Event.AsEvent().Add([&](const FTestEvent&) { Calls.Add("later"); }));
	FOnlineEventDelegateHandle Last = Event.AsEvent().Add([&](const FTestEvent&) { Calls.Add("last"); });

	Event.Broadcast(FTestEvent{});
	Event.Broadcast(FTestEvent{});
	// The first broadcast gives "first" and "last", the second only "last".
	EXPECT_EQ(Calls, TArray<FString>({"first", "last", "last"}));
	EXPECT_EQ(Event.NumListeners(), 1);
}

TEST(TOnlineEvent, ListenerAddedDuringBroadcastWaitsForTheNextOne)
{
	FTestEventCallable Event;
	TArray<FString> Calls;
	TArray<FOnlineEventDelegateHandle> Added;
	FOnlineEventDelegateHandle Adder = Event.AsEvent().Add([&](const FTestEvent&)
	{
		Calls.Add("adder");
		// Adds one listener over both broadcasts. Without the check the second broadcast would add
		// another.
		if (Added.IsEmpty())
		{
			// The returned handle has to be stored, because dropping it would end the new
			// subscription at once.
			Added.Add(Event.AsEvent().Add([&](const FTestEvent&) { Calls.Add("added"); }));
		}
	});
	Event.Broadcast(FTestEvent{});
	EXPECT_EQ(Calls, TArray<FString>({"adder"}));
	Event.Broadcast(FTestEvent{});
	EXPECT_EQ(Calls, TArray<FString>({"adder", "adder", "added"}));
}

TEST(TOnlineEvent, HandleOutlivingItsEventIsHarmless)
{
	// Declared outside the block so that it outlives the event it was bound to.
	FOnlineEventDelegateHandle Handle;
	{
		FTestEventCallable Event;
		Handle = Event.AsEvent().Add([](const FTestEvent&) {});
		EXPECT_TRUE(Handle.IsValid());
	}
	EXPECT_FALSE(Handle.IsValid());
	Handle.Unbind();
}

TEST(TOnlineEvent, EventDestroyedByItsListenerFinishesTheBroadcast)
{
	auto Event = MakeUnique<FTestEventCallable>();
	TArray<FString> Calls;
	// The first listener deletes the event while Broadcast is still running on it. The second must
	// still be called, so the broadcast cannot depend on the event's own storage after a listener
	// returns.
	FOnlineEventDelegateHandle A = Event->AsEvent().Add([&](const FTestEvent&) { Calls.Add("a"); Event.reset(); });
	FOnlineEventDelegateHandle B = Event->AsEvent().Add([&](const FTestEvent&) { Calls.Add("b"); });
	Event->Broadcast(FTestEvent{});
	EXPECT_EQ(Calls, TArray<FString>({"a", "b"}));
	EXPECT_FALSE(A.IsValid());
}

TEST(TOnlineEvent, ObjectBindingsAreWeakAndTakeExtraArguments)
{
	FTestEventCallable Event;
	auto Shared = std::make_shared<FSharedListener>();
	FOnlineEventDelegateHandle SharedHandle = Event.AsEvent().Add(Shared, &FSharedListener::Handle, FString("backend"));
	Event.Broadcast(FTestEvent{3});
	EXPECT_EQ(Shared->Calls, TArray<FString>({"3:backend"}));
	std::weak_ptr<FSharedListener> Weak = Shared;
	// Drops the only strong reference. The pointer expires at once, which shows that the binding
	// holds none, and the next broadcast has to pass over the dead listener.
	Shared.reset();
	EXPECT_TRUE(Weak.expired());
	Event.Broadcast(FTestEvent{4});

	FProcessContext Process("EventTest");
	FProcessScope Scope(Process);
	TStrongObjectPtr<UOnlineEventTestListener> Listener(NewObject<UOnlineEventTestListener>());
	FOnlineEventDelegateHandle ObjectHandle = Event.AsEvent().Add(Listener.Get(), &UOnlineEventTestListener::Handle, 7);
	Event.Broadcast(FTestEvent{1});
	EXPECT_EQ(Listener->Values, TArray<int32>({107}));
	// The strong pointer still holds the object, so Values can be read afterwards. Being marked as
	// garbage is enough to silence the binding.
	Listener->MarkAsGarbage();
	Event.Broadcast(FTestEvent{2});
	EXPECT_EQ(Listener->Values, TArray<int32>({107}));
}

TEST(TOnlineEvent, UnboundDelegateGivesAnEmptyHandle)
{
	FTestEventCallable Event;
	// A default-constructed delegate has no target, so nothing is added and the listener count
	// stays at zero.
	FOnlineEventDelegateHandle Handle = Event.AsEvent().Add(TDelegate<void(const FTestEvent&)>());
	EXPECT_FALSE(Handle.IsValid());
	EXPECT_EQ(Event.NumListeners(), 0);
}
