/*
 * Checks that delegates bound to objects stop calling them once they are marked as garbage or
 * freed, for single, multicast and dynamic multicast delegates. A listener logs each call as text
 * such as HandleValue(1), and the tests compare the joined log, which also pins the call order.
 * Bindings do not keep a listener alive: the fixture's Held array does, and Free drops that hold
 * and collects at once.
 */
#include "CoreUObject.h"

#include <gtest/gtest.h>

#include <memory>

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FTestDynamicEvent, int32, Value);
DECLARE_MULTICAST_DELEGATE_OneParam(FTestEvent, int32);

// Records every call it receives, under the name of the entry point.
class UTestListener : public UObject
{
	DECLARE_UCLASS(UTestListener, UObject)
public:
	TArray<FString> Calls;
	// Runs from inside a call, which lets a test free or unbind listeners while a broadcast is
	// still going on.
	std::function<void()> OnCall;

	void HandleValue(int32 Value) { Record("HandleValue", Value); }
	void HandleOther(int32 Value) { Record("HandleOther", Value); }
	int32 Twice(int32 Value) const { return Value * 2; }

	void Record(const char* What, int32 Value)
	{
		// Logged before OnCall runs, so the call is on record whatever the hook then does to the
		// listeners.
		Calls.Add(FString::Printf("%s(%d)", What, Value));
		if (OnCall)
		{
			OnCall();
		}
	}
};

IMPLEMENT_UCLASS(UTestListener, "/Script/CoreUObjectTests", CLASS_None)
{
	// Binding by name can only find functions registered here. HandleOther has no
	// FUNC_BlueprintCallable and must bind all the same.
	Builder.Function("HandleValue", &UTestListener::HandleValue, FUNC_BlueprintCallable);
	Builder.Function("HandleOther", &UTestListener::HandleOther);
	Builder.Function("Twice", &UTestListener::Twice);
}

namespace
{
	struct FObjectDelegateTest : ::testing::Test
	{
		// Declared before Scope because members are destroyed in reverse order: the scope has to
		// close before its process ends.
		FProcessContext Process{"DelegateTest"};
		FProcessScope Scope{Process};

		UTestListener* MakeListener(const char* Name)
		{
			UTestListener* Listener = NewObject<UTestListener>(nullptr, nullptr, FName(Name));
			Held.Add(Listener);
			return Listener;
		}
		// Drops this test's reference so the next collection frees the listener.
		void Free(UTestListener* Listener)
		{
			// Held has the last strong reference in these tests, so the pointer passed in dangles
			// once this function returns.
			Held.Remove(Listener);
			CollectGarbage();
		}

		// Being the last member, it is destroyed first and lets go of its listeners while their
		// process is still current.
		TArray<TObjectPtr<UTestListener>> Held;
	};

	using TDelegateBoundToObject = FObjectDelegateTest;
	using TMulticastDelegateBoundToObjects = FObjectDelegateTest;
	using TDynamicMulticastDelegateBoundToObjects = FObjectDelegateTest;
}

TEST_F(TDelegateBoundToObject, IsUnboundOnceTheObjectIsGarbageOrFreed)
{
	enum class EEnd { MarkedAsGarbage, Freed };
	// Both endings must look the same to a binding, though a marked listener is still in memory
	// and a freed one is not.
	for (const EEnd End : {EEnd::MarkedAsGarbage, EEnd::Freed})
	{
		SCOPED_TRACE(End == EEnd::Freed ? "freed" : "marked as garbage");
		UTestListener* Listener = MakeListener(End == EEnd::Freed ? "Freed" : "Garbage");
		TArray<TDelegate<void(int32)>> Bindings;
		Bindings.Add(TDelegate<void(int32)>::CreateUObject(Listener, &UTestListener::HandleValue));
		// The lambda captures a raw pointer, so it depends on the binding checking Listener, its
		// first argument, before each call.
		Bindings.Add(TDelegate<void(int32)>::CreateWeakLambda(Listener, [Listener](int32 V) { Listener->Record("Lambda", V); }));
		Bindings.Add(TDelegate<void(int32)>::CreateUFunction(Listener, FName("HandleOther")));
		for (const TDelegate<void(int32)>& Binding : Bindings)
		{
			EXPECT_TRUE(Binding.IsBound());
			EXPECT_TRUE(Binding.IsBoundToObject(Listener));
			EXPECT_TRUE(Binding.ExecuteIfBound(1));
		}
		EXPECT_EQ(FString::Join(Listener->Calls, " "), "HandleValue(1) Lambda(1) HandleOther(1)");
		EXPECT_EQ(Bindings[2].GetFunctionName(), FName("HandleOther"));

		if (End == EEnd::Freed)
		{
			Free(Listener);
		}
		else
		{
			Listener->MarkAsGarbage();
		}
		for (const TDelegate<void(int32)>& Binding : Bindings)
		{
			EXPECT_FALSE(Binding.IsBound());
			// Would touch freed memory (or a dying object) if it called through.
			EXPECT_FALSE(Binding.ExecuteIfBound(2));
		}
		// Only the marked listener can still be read. Its count stays at the three calls made
		// before it was marked.
		if (End == EEnd::MarkedAsGarbage)
		{
			EXPECT_EQ(Listener->Calls.Num(), 3);
		}
	}
}

TEST_F(TDelegateBoundToObject, UFunctionBindingNeedsAFunctionOfThatSignature)
{
	UTestListener* Listener = MakeListener("Listener");
	EXPECT_TRUE((TDelegate<int32(int32)>::CreateUFunction(Listener, FName("Twice")).IsBound()));
	EXPECT_EQ((TDelegate<int32(int32)>::CreateUFunction(Listener, FName("Twice")).Execute(21)), 42);
	// The return type is part of the signature: Twice returns int32, so a void delegate must
	// refuse it.
	EXPECT_FALSE((TDelegate<void(int32)>::CreateUFunction(Listener, FName("Twice")).IsBound()));
	EXPECT_FALSE((TDelegate<void(int32)>::CreateUFunction(Listener, FName("NoSuchFunction")).IsBound()));
	// The cast gives the null pointer a class, which a plain nullptr would not offer for
	// deduction. Binding to it must give an unbound delegate, not a crash.
	EXPECT_FALSE((TDelegate<void(int32)>::CreateUFunction(static_cast<UTestListener*>(nullptr), FName("HandleValue")).IsBound()));
	EXPECT_FALSE((TDelegate<void(int32)>::CreateUObject(static_cast<UTestListener*>(nullptr), &UTestListener::HandleValue).IsBound()));
}

TEST_F(TMulticastDelegateBoundToObjects, BroadcastSkipsListenersWhoseObjectIsGone)
{
	UTestListener* Kept = MakeListener("Kept");
	UTestListener* Garbage = MakeListener("Garbage");
	UTestListener* Freed = MakeListener("Freed");
	FTestEvent Event;
	int32 PlainCalls = 0;
	// Tied to no object, so it must go on being called after the listeners are gone.
	Event.AddLambda([&](int32) { ++PlainCalls; });
	for (UTestListener* Listener : {Kept, Garbage, Freed})
	{
		Event.AddUObject(Listener, &UTestListener::HandleValue);
		Event.AddWeakLambda(Listener, [Listener](int32 V) { Listener->Record("Lambda", V); });
		Event.AddUFunction(Listener, FName("HandleOther"));
	}
	// One plain lambda plus three bindings for each of three listeners: 1 + 3 * 3 = 10.
	EXPECT_EQ(Event.NumBound(), 10);
	Event.Broadcast(1);
	EXPECT_EQ(Garbage->Calls.Num(), 3);

	Garbage->MarkAsGarbage();
	TWeakObjectPtr<UTestListener> WeakFreed(Freed);
	Free(Freed);
	// If the listener were still alive, the broadcast below would prove nothing about freed ones,
	// so the test stops here.
	ASSERT_FALSE(WeakFreed.IsValid());
	Event.Broadcast(2);
	EXPECT_EQ(FString::Join(Kept->Calls, " "), "HandleValue(1) Lambda(1) HandleOther(1) HandleValue(2) Lambda(2) HandleOther(2)");
	EXPECT_EQ(Garbage->Calls.Num(), 3);
	EXPECT_EQ(PlainCalls, 2);
	// The plain lambda and the three bindings of Kept are left; the six of the dead listeners no
	// longer count.
	EXPECT_EQ(Event.NumBound(), 4);

	// Returns how many bindings went, and the weak lambda tied to Kept is among them.
	EXPECT_EQ(Event.RemoveAll(Kept), 3);
	Event.Broadcast(3);
	EXPECT_EQ(Kept->Calls.Num(), 6);
	EXPECT_EQ(PlainCalls, 3);
}

TEST_F(TMulticastDelegateBoundToObjects, ListenerFreedDuringBroadcastIsNotCalled)
{
	UTestListener* First = MakeListener("First");
	UTestListener* Second = MakeListener("Second");
	UTestListener* Third = MakeListener("Third");
	TWeakObjectPtr<UTestListener> WeakSecond(Second);
	FTestEvent Event;
	// The first listener frees the second and marks the third as garbage mid-broadcast.
	First->OnCall = [&]
	{
		// Collects in the middle of the broadcast, so the event has to check each listener right
		// before calling it; one check at the start would miss this.
		Free(Second);
		Third->MarkAsGarbage();
	};
	// The test relies on listeners being called in the order they were added: First has to run
	// before the other two.
	Event.AddUObject(First, &UTestListener::HandleValue);
	Event.AddUObject(Second, &UTestListener::HandleValue);
	Event.AddWeakLambda(Third, [Third](int32 V) { Third->Record("Lambda", V); });
	Event.Broadcast(7);
	EXPECT_FALSE(WeakSecond.IsValid());
	EXPECT_EQ(First->Calls.Num(), 1);
	// Third is still in Held, so its log can be read even though it is garbage. Second is gone and
	// can only be asked about through the weak pointer.
	EXPECT_TRUE(Third->Calls.IsEmpty());
}

TEST_F(TDynamicMulticastDelegateBoundToObjects, AddsOncePerFunctionAndRemovesByFunction)
{
	UTestListener* Listener = MakeListener("Listener");
	FTestDynamicEvent Event;
	Event.AddDynamic(Listener, &UTestListener::HandleValue);
	// Adding the same object and function again changes nothing, so the five valid adds here end
	// in one call per function.
	Event.AddDynamic(Listener, &UTestListener::HandleValue);
	Event.AddUniqueDynamic(Listener, &UTestListener::HandleValue);
	Event.AddUFunction(Listener, FName("HandleOther"));
	Event.AddUFunction(Listener, FName("HandleOther"));
	// Not a function of this signature: nothing is bound.
	Event.AddUFunction(Listener, FName("Twice"));
	EXPECT_TRUE(Event.IsAlreadyBound(Listener, &UTestListener::HandleValue));
	Event.Broadcast(1);
	EXPECT_EQ(FString::Join(Listener->Calls, " "), "HandleValue(1) HandleOther(1)");

	Event.RemoveDynamic(Listener, &UTestListener::HandleValue);
	EXPECT_FALSE(Event.IsAlreadyBound(Listener, &UTestListener::HandleValue));
	Event.Broadcast(2);
	EXPECT_EQ(FString::Join(Listener->Calls, " "), "HandleValue(1) HandleOther(1) HandleOther(2)");

	Event.RemoveAll(Listener);
	EXPECT_FALSE(Event.IsBound());
}

TEST_F(TDynamicMulticastDelegateBoundToObjects, BroadcastSkipsGarbageAndFreedListeners)
{
	UTestListener* Kept = MakeListener("Kept");
	UTestListener* Garbage = MakeListener("Garbage");
	UTestListener* Freed = MakeListener("Freed");
	FTestDynamicEvent Event;
	for (UTestListener* Listener : {Kept, Garbage, Freed})
	{
		Event.AddDynamic(Listener, &UTestListener::HandleValue);
	}
	Garbage->MarkAsGarbage();
	Free(Freed);
	Event.Broadcast(5);
	EXPECT_EQ(FString::Join(Kept->Calls, " "), "HandleValue(5)");
	EXPECT_TRUE(Garbage->Calls.IsEmpty());
	EXPECT_TRUE(Event.IsBound());
	Kept->MarkAsGarbage();
	// No broadcast happens in between, so IsBound has to look at the listeners themselves and not
	// merely at whether entries exist.
	EXPECT_FALSE(Event.IsBound());
}

TEST_F(TDynamicMulticastDelegateBoundToObjects, ListenerRemovingItselfDuringBroadcast)
{
	UTestListener* First = MakeListener("First");
	UTestListener* Second = MakeListener("Second");
	FTestDynamicEvent Event;
	First->OnCall = [&]
	{
		// Removes the entry that is running now and one whose turn has not come; the broadcast has
		// to cope with both.
		Event.RemoveDynamic(First, &UTestListener::HandleValue);
		Event.RemoveDynamic(Second, &UTestListener::HandleValue);
	};
	Event.AddDynamic(First, &UTestListener::HandleValue);
	Event.AddDynamic(Second, &UTestListener::HandleValue);
	Event.Broadcast(1);
	// Nothing is bound any more, so the log of First must still hold only the call with 1.
	Event.Broadcast(2);
	EXPECT_EQ(FString::Join(First->Calls, " "), "HandleValue(1)");
	EXPECT_TRUE(Second->Calls.IsEmpty());
}
