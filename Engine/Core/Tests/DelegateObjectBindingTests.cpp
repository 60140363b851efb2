#include "Containers/Map.h"
#include "Delegates/Delegate.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

// The object layer is a module of its own; this test binary stands in for it with the two hooks
// that object bindings use, so that the delegates' object paths are covered here.
class UObject
{
public:
	// The record is shared so that a binding can still look at it after the object is gone; the
	// back pointer is how it tells.
	UObject() : Lifetime(std::make_shared<FObjectLifetime>()) { Lifetime->Object = this; }
	// Only the pointer is cleared here. The record itself lives on for as long as some binding
	// holds it.
	virtual ~UObject() { Lifetime->Object = nullptr; }
	// The object stays in memory and its pointer stays set, so bindings have to check this flag as
	// well as the pointer.
	void MarkAsGarbage() { Lifetime->bGarbage = true; }

	std::shared_ptr<FObjectLifetime> Lifetime;
	// Each entry holds a std::function in a std::any, which gives its content back only for the
	// exact type stored. That is how a signature mismatch can be detected.
	TMap<FName, std::any> Functions;
};

std::shared_ptr<FObjectLifetime> GetObjectLifetime(const UObject* Object)
{
	return Object ? Object->Lifetime : nullptr;
}

// The result points into the object's own map, so it must not be used after the object is
// destroyed. Unknown names and a null object give null.
const std::any* FindReflectedFunction(const UObject* Object, const FName& FunctionName)
{
	return Object ? Object->Functions.Find(FunctionName) : nullptr;
}

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnLoginProcessUpdated, bool, bHasStarted);

namespace
{
	class UListener : public UObject
	{
	public:
		explicit UListener(std::string InTag, std::string* InTrace) : Tag(std::move(InTag)), Trace(InTrace)
		{
			// The target object is passed as the first argument instead of being captured. The
			// cast holds because this entry is added only to a UListener's own map.
			Functions.Add(FName("HandleReflected"), std::function<void(UObject*, bool)>([](UObject* Self, bool bValue)
			{
				UListener* Listener = static_cast<UListener*>(Self);
				*Listener->Trace += Listener->Tag + (bValue ? "R+" : "R-");
			}));
		}
		void HandleUpdate(bool bStarted)
		{
			*Trace += Tag + (bStarted ? "+" : "-");
			// Runs after the trace is written, so a listener that unbinds itself from here has
			// already recorded its call.
			if (OnCall)
			{
				OnCall();
			}
		}
		int32 Twice(int32 Value) { return Value * 2; }

		std::string Tag;
		std::string* Trace;
		std::function<void()> OnCall;
	};
}

TEST(TDelegate, ObjectBindingsStopWhenTheObjectIsGoneOrGarbage)
{
	std::string Trace;
	auto Listener = std::make_unique<UListener>("a", &Trace);
	TDelegate<int32(int32)> Method = TDelegate<int32(int32)>::CreateUObject(Listener.get(), &UListener::Twice);
	TDelegate<void()> Weak = TDelegate<void()>::CreateWeakLambda(Listener.get(), [&Trace] { Trace += "weak;"; });
	EXPECT_EQ(Method.Execute(21), 42);
	EXPECT_TRUE(Weak.ExecuteIfBound());
	EXPECT_TRUE(Method.IsBoundToObject(Listener.get()));

	// The listener's memory is still valid here; the flag alone must stop both kinds of binding.
	Listener->MarkAsGarbage();
	EXPECT_FALSE(Method.IsBound());
	EXPECT_FALSE(Weak.ExecuteIfBound());

	auto Other = std::make_unique<UListener>("b", &Trace);
	TDelegate<void()> Freed = TDelegate<void()>::CreateWeakLambda(Other.get(), [&Trace] { Trace += "freed;"; });
	// Destroys the object while the delegate still refers to it. The lambda uses only Trace and
	// could run, so the missing "freed;" shows that the lifetime check prevented it.
	Other.reset();
	EXPECT_FALSE(Freed.ExecuteIfBound());
	EXPECT_EQ(Trace, "weak;");

	// Binding to a null object is allowed and gives an unbound delegate.
	EXPECT_FALSE(TDelegate<void(bool)>::CreateUObject(static_cast<UListener*>(nullptr), &UListener::HandleUpdate).IsBound());
}

TEST(TDelegate, ReflectedFunctionsBindByName)
{
	std::string Trace;
	UListener Listener("a", &Trace);
	TDelegate<void(bool)> Bound = TDelegate<void(bool)>::CreateUFunction(&Listener, FName("HandleReflected"));
	ASSERT_TRUE(Bound.IsBound());
	EXPECT_EQ(Bound.GetFunctionName(), FName("HandleReflected"));
	Bound.Execute(true);
	EXPECT_EQ(Trace, "aR+");

	EXPECT_FALSE((TDelegate<void(bool)>::CreateUFunction(&Listener, FName("Missing")).IsBound()));
	// The name exists but with another signature.
	EXPECT_FALSE((TDelegate<void(int32)>::CreateUFunction(&Listener, FName("HandleReflected")).IsBound()));
}

TEST(TDynamicMulticastDelegate, BindsOncePerObjectAndFunction)
{
	std::string Trace;
	UListener A("a", &Trace);
	UListener B("b", &Trace);
	FOnLoginProcessUpdated Event;
	Event.AddDynamic(&A, &UListener::HandleUpdate);
	// This pair of object and function is bound already, so nothing is added and the trace shows a
	// single "a+".
	Event.AddUniqueDynamic(&A, &UListener::HandleUpdate);
	Event.AddDynamic(&B, &UListener::HandleUpdate);
	// Same object but another function name, so it counts as a separate binding and B is called
	// twice per broadcast.
	Event.AddUFunction(&B, FName("HandleReflected"));
	EXPECT_TRUE(Event.IsAlreadyBound(&A, &UListener::HandleUpdate));
	Event.Broadcast(true);
	EXPECT_EQ(Trace, "a+b+bR+");

	Event.RemoveDynamic(&A, &UListener::HandleUpdate);
	EXPECT_FALSE(Event.IsAlreadyBound(&A, &UListener::HandleUpdate));
	Event.Broadcast(false);
	EXPECT_EQ(Trace, "a+b+bR+b-bR-");
	// Removes both of B's bindings at once, whatever function they name.
	Event.RemoveAll(&B);
	EXPECT_FALSE(Event.IsBound());
}

TEST(TDynamicMulticastDelegate, ListenerRemovingItselfSparesTheOthers)
{
	std::string Trace;
	UListener A("a", &Trace);
	UListener B("b", &Trace);
	UListener C("c", &Trace);
	FOnLoginProcessUpdated Event;
	Event.AddDynamic(&A, &UListener::HandleUpdate);
	Event.AddDynamic(&B, &UListener::HandleUpdate);
	Event.AddDynamic(&C, &UListener::HandleUpdate);
	B.OnCall = [&] { Event.RemoveDynamic(&B, &UListener::HandleUpdate); };
	// A runs first and removes C before its turn, so C must be skipped in the broadcast already
	// under way. B removing itself must not disturb the loop either. In the second broadcast only
	// A is left, and removing C again does nothing.
	A.OnCall = [&] { Event.RemoveDynamic(&C, &UListener::HandleUpdate); };
	Event.Broadcast(true);
	EXPECT_EQ(Trace, "a+b+");
	Event.Broadcast(false);
	EXPECT_EQ(Trace, "a+b+a-");
}

TEST(TDynamicMulticastDelegate, DestroyedListenersAreSkipped)
{
	std::string Trace;
	auto A = std::make_unique<UListener>("a", &Trace);
	UListener B("b", &Trace);
	FOnLoginProcessUpdated Event;
	Event.AddDynamic(A.get(), &UListener::HandleUpdate);
	Event.AddDynamic(&B, &UListener::HandleUpdate);
	// The listener is destroyed without being unbound; the broadcast has to pass over it and still
	// reach B.
	A.reset();
	Event.Broadcast(true);
	EXPECT_EQ(Trace, "b+");
	Event.Clear();
	Event.Broadcast(true);
	EXPECT_EQ(Trace, "b+");
}
