#include "CoreUObject.h"

#include <gtest/gtest.h>

class UTestThing : public UObject
{
	DECLARE_UCLASS(UTestThing, UObject)
public:
	TObjectPtr<UObject> Child;
	int32 Calls = 0;
	void Poke() { ++Calls; }
};

IMPLEMENT_UCLASS(UTestThing, "/Script/CoreUObjectTests", CLASS_None)
{
	Builder.Function("Poke", &UTestThing::Poke);
}

TEST(UObject, UnreferencedObjectsAreCollected)
{
	FProcessContext Process("Test");
	FProcessScope Scope(Process);
	UTestThing* Thing = NewObject<UTestThing>();
	TWeakObjectPtr<UTestThing> Weak(Thing);
	UObject* Child = NewObject<UObject>(Thing);
	Thing->Child = Child;
	TWeakObjectPtr<UObject> WeakChild(Child);
	EXPECT_EQ(Child->GetOuter(), Thing);
	Thing->AddToRoot();
	CollectGarbage();
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_TRUE(WeakChild.IsValid());
	TDelegate<void()> Bound = TDelegate<void()>::CreateUFunction(Thing, FName("Poke"));
	Bound.ExecuteIfBound();
	EXPECT_EQ(Thing->Calls, 1);
	Thing->RemoveFromRoot();
	CollectGarbage();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(WeakChild.IsValid());
	EXPECT_FALSE(Bound.IsBound());
}
