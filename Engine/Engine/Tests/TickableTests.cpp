/*
 * Checks which registered tickable objects a call to TickObjects reaches. Constructing an
 * FTickableGameObject registers it with the current process and destroying it removes it, so the
 * tests steer the outcome through object lifetime, the tickable flag and the active process scope.
 * Each object counts its own ticks, and the tests compare those counts after one or more steps.
 */
#include "EngineTestSupport.h"
#include "CoreUObject.h"
#include "Tickable.h"

#include <gtest/gtest.h>

namespace
{
	class FCountingTickable : public FTickableGameObject
	{
	public:
		void Tick(float DeltaTime) override
		{
			// Counted before the callback runs, so the tick is recorded whatever the callback
			// creates or destroys.
			++Ticks;
			if (OnTick)
			{
				OnTick();
			}
		}
		bool IsTickable() const override { return bTickable; }
		TStatId GetStatId() const override { return TStatId(); }

		int32 Ticks = 0;
		bool bTickable = true;
		std::function<void()> OnTick;
	};
}

// Does not override IsTickable, so the base class's answer decides.
class UTickableTestObject : public UObject, public FTickableGameObject
{
	DECLARE_UCLASS(UTickableTestObject, UObject)
public:
	void Tick(float DeltaTime) override { ++Ticks; }
	TStatId GetStatId() const override { return TStatId(); }
	int32 Ticks = 0;
};
IMPLEMENT_UCLASS(UTickableTestObject, "/Script/EngineTests", CLASS_None)
{
}

class FTickableTest : public ::testing::Test
{
protected:
	FProcessContext Process{"Tickables"};
	FProcessScope Scope{Process};
};

TEST_F(FTickableTest, TicksWhileAliveAndTickable)
{
	auto First = std::make_unique<FCountingTickable>();
	FCountingTickable Second;
	FTickableGameObject::TickObjects(0.1f);
	Second.bTickable = false;
	FTickableGameObject::TickObjects(0.1f);
	EXPECT_EQ(First->Ticks, 2);
	EXPECT_EQ(Second.Ticks, 1);
	First.reset();
	// Second is still counted although it is not tickable at the moment; only destruction removes
	// an object.
	EXPECT_EQ(FTickableGameObject::GetNumTickableObjects(), 1);
}

TEST_F(FTickableTest, ObjectsDestroyedOrAddedDuringTheStep)
{
	auto Victim = std::make_unique<FCountingTickable>();
	std::unique_ptr<FCountingTickable> Late;
	FCountingTickable Killer;
	// Registered after the victim, so the victim has ticked when it goes; the late one waits.
	Killer.OnTick = [&] { Victim.reset(); if (!Late) { Late = std::make_unique<FCountingTickable>(); } };
	FTickableGameObject::TickObjects(0.1f);
	ASSERT_NE(Late, nullptr);
	EXPECT_EQ(Late->Ticks, 0);
	// In this second step the killer finds the victim already gone and the late object already
	// made, so its callback changes nothing.
	FTickableGameObject::TickObjects(0.1f);
	EXPECT_EQ(Late->Ticks, 1);
	EXPECT_EQ(Killer.Ticks, 2);

	// One that goes before its turn in the same step is not ticked.
	FCountingTickable Early;
	auto Doomed = std::make_unique<FCountingTickable>();
	Early.OnTick = [&] { Doomed.reset(); };
	FTickableGameObject::TickObjects(0.1f);
	EXPECT_EQ(Doomed, nullptr);
	// Killer, Late and Early remain; Victim and Doomed were destroyed during the steps.
	EXPECT_EQ(FTickableGameObject::GetNumTickableObjects(), 3);
}

TEST_F(FTickableTest, ObjectTickablesSkipClassDefaultsAndGarbage)
{
	// The class default object is a tickable too by inheritance, yet it must not be ticked.
	const UTickableTestObject* Default = GetDefault<UTickableTestObject>();
	// The strong pointers hold both objects so that their counters can still be read after they
	// are marked.
	TStrongObjectPtr<UTickableTestObject> Live(NewObject<UTickableTestObject>());
	TStrongObjectPtr<UTickableTestObject> Doomed(NewObject<UTickableTestObject>());
	Doomed->MarkAsGarbage();
	FTickableGameObject::TickObjects(0.1f);
	EXPECT_EQ(Default->Ticks, 0);
	EXPECT_EQ(Live->Ticks, 1);
	EXPECT_EQ(Doomed->Ticks, 0);
	// Marked after it has ticked: skipped from the next step on.
	Live->MarkAsGarbage();
	FTickableGameObject::TickObjects(0.1f);
	EXPECT_EQ(Live->Ticks, 1);
}

TEST(FTickableGameObject, BelongsToTheProcessItWasMadeIn)
{
	FProcessContext First("First");
	FProcessContext Second("Second");
	// Declared outside the scopes so that the object outlives the one it was made in.
	std::unique_ptr<FCountingTickable> Tickable;
	{
		FProcessScope Scope(First);
		Tickable = std::make_unique<FCountingTickable>();
	}
	{
		FProcessScope Scope(Second);
		FTickableGameObject::TickObjects(0.1f);
	}
	EXPECT_EQ(Tickable->Ticks, 0);
	{
		FProcessScope Scope(First);
		FTickableGameObject::TickObjects(0.1f);
	}
	EXPECT_EQ(Tickable->Ticks, 1);
	// Outliving its process is harmless.
	First.Shutdown();
	Tickable.reset();
}
