/*
 * Checks the timing and lifetime rules of FTimerManager: one-shot, looping and next-tick timers,
 * handles, and changes made from inside callbacks. Time moves only when a test calls Tick, so each
 * expected value can be worked out from the deltas. Most tests need just a manager and a counter;
 * the last one also needs a process scope, because its timers are bound to a UObject.
 */
#include "EngineTestSupport.h"
#include "CoreUObject.h"
#include "TimerManager.h"

#include <gtest/gtest.h>

namespace
{
	void TickTimes(FTimerManager& Timers, int32 Count, float Delta)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Timers.Tick(Delta);
		}
	}
}

TEST(FTimerManager, OneShotFiresOnceAfterItsRate)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	int32 Calls = 0;
	Timers.SetTimer(Handle, [&Calls] { ++Calls; }, 1.0f, false);
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_TRUE(Timers.IsTimerActive(Handle));
	EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Handle), 1.0f);

	Timers.Tick(0.75f);
	EXPECT_EQ(Calls, 0);
	EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Handle), 0.25f);
	EXPECT_FLOAT_EQ(Timers.GetTimerElapsed(Handle), 0.75f);
	Timers.Tick(0.25f);
	EXPECT_EQ(Calls, 1);
	EXPECT_FALSE(Timers.IsTimerActive(Handle));
	// A timer that is no longer active reports -1, which sets it apart from one with no time left.
	EXPECT_EQ(Timers.GetTimerRemaining(Handle), -1.0f);
	TickTimes(Timers, 5, 1.0f);
	EXPECT_EQ(Calls, 1);
}

TEST(FTimerManager, LoopingTimerHonoursFirstDelayThenRate)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	TArray<double> FiredAt;
	// The first delay of 2 applies once and the rate of 10 after that, so it fires at 2, 12 and
	// 22. After 25 steps the next call is due at 32, which leaves 7.
	Timers.SetTimer(Handle, [&] { FiredAt.Add(Timers.GetTimeSeconds()); }, 10.0f, true, 2.0f);
	TickTimes(Timers, 25, 1.0f);
	EXPECT_EQ(FiredAt, (TArray<double>{2.0, 12.0, 22.0}));
	EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Handle), 7.0f);
	EXPECT_FLOAT_EQ(Timers.GetTimerRate(Handle), 10.0f);
}

TEST(FTimerManager, LoopingTimerCatchesUpOnePerMissedPeriod)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	int32 Calls = 0;
	Timers.SetTimer(Handle, [&Calls] { ++Calls; }, 0.25f, true);
	// One Tick of 1.0 spans four periods of 0.25, so the callback runs four times. The next is due
	// at 1.25, leaving a full period.
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls, 4);
	EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Handle), 0.25f);
}

TEST(FTimerManager, CallbackMayClearOrReplaceItsOwnTimer)
{
	FTimerManager Timers;

	FTimerHandle Looping;
	int32 LoopCalls = 0;
	// Tick(5.0f) makes five calls due, but the second one clears the timer and the other three
	// must not run.
	Timers.SetTimer(Looping, [&] { if (++LoopCalls == 2) { Timers.ClearTimer(Looping); } }, 1.0f, true);
	Timers.Tick(5.0f);
	EXPECT_EQ(LoopCalls, 2) << "the catch-up stops once the callback clears the timer";
	EXPECT_FALSE(Looping.IsValid());

	// A one-shot that sets itself again: the new timer starts counting now and is not due in the
	// same Tick.
	FTimerHandle Again;
	int32 AgainCalls = 0;
	std::function<void()> Rearm;
	// A copy of Rearm is handed over, so the stored callback is separate from the variable and
	// Rearm can be copied again on the next round.
	Rearm = [&] { ++AgainCalls; Timers.SetTimer(Again, std::function<void()>(Rearm), 1.0f, false); };
	Timers.SetTimer(Again, std::function<void()>(Rearm), 1.0f, false);
	Timers.Tick(1.0f);
	EXPECT_EQ(AgainCalls, 1);
	EXPECT_TRUE(Timers.IsTimerActive(Again));
	// Rearmed at the current time with a rate of 1, so the whole second is still to come.
	EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Again), 1.0f);
	Timers.Tick(1.0f);
	EXPECT_EQ(AgainCalls, 2);
	EXPECT_TRUE(Timers.IsTimerActive(Again));
	Timers.ClearTimer(Again);
	EXPECT_EQ(Timers.GetNumTimers(), 0);
}

TEST(FTimerManager, CallbackMayClearAnotherDueTimer)
{
	FTimerManager Timers;
	FTimerHandle First;
	FTimerHandle Second;
	int32 SecondCalls = 0;
	// Both timers are due at the same moment. The expected count of zero relies on the one set
	// first running first.
	Timers.SetTimer(First, [&] { Timers.ClearTimer(Second); }, 1.0f, false);
	Timers.SetTimer(Second, [&] { ++SecondCalls; }, 1.0f, false);
	Timers.Tick(2.0f);
	EXPECT_EQ(SecondCalls, 0);
}

TEST(FTimerManager, NextTickTimerFiresInTheFollowingTickOnly)
{
	FTimerManager Timers;
	int32 Calls = 0;
	FTimerHandle Inner;
	FTimerHandle Outer;
	Timers.SetTimer(Outer, [&] { Inner = Timers.SetTimerForNextTick([&Calls] { ++Calls; }); }, 1.0f, false);
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls, 0) << "set inside a Tick: not in that Tick";
	// A next-tick timer waits for a Tick and not for time to pass, so a delta of zero is enough to
	// fire it.
	Timers.Tick(0.0f);
	EXPECT_EQ(Calls, 1);
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls, 1);
}

TEST(FTimerManager, NonPositiveRateOnlyClears)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	int32 Calls = 0;
	Timers.SetTimer(Handle, [&Calls] { ++Calls; }, 1.0f, false);
	// A rate of zero sets no new timer but still removes the one behind the handle, and the handle
	// becomes invalid.
	Timers.SetTimer(Handle, [&Calls] { ++Calls; }, 0.0f, false);
	EXPECT_FALSE(Handle.IsValid());
	Timers.Tick(2.0f);
	EXPECT_EQ(Calls, 0);
	EXPECT_EQ(Timers.GetNumTimers(), 0);
}

TEST(FTimerManager, SettingThroughAValidHandleReplacesThatTimer)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	TArray<FString> Calls;
	Timers.SetTimer(Handle, [&] { Calls.Add("old"); }, 1.0f, false);
	// Reusing the handle drops the old timer due at 1 and starts one due at 2, so two steps of 1
	// produce only "new".
	Timers.SetTimer(Handle, [&] { Calls.Add("new"); }, 2.0f, false);
	Timers.Tick(1.0f);
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls, (TArray<FString>{"new"}));
}

class UTimerTarget : public UObject
{
	DECLARE_UCLASS(UTimerTarget, UObject)
public:
	void Fire() { ++Calls; }
	int32 Calls = 0;
};
IMPLEMENT_UCLASS(UTimerTarget, "/Script/EngineTests", CLASS_None)
{
	// Registers the method under its name, which the delegate bound by FName below needs.
	Builder.Function("Fire", &UTimerTarget::Fire);
}

TEST(FTimerManager, TimerOfADestroyedObjectIsDropped)
{
	FProcessContext Process("TimerTarget");
	FProcessScope Scope(Process);
	FTimerManager Timers;
	TStrongObjectPtr<UTimerTarget> Target(NewObject<UTimerTarget>());
	FTimerHandle ByMethod;
	FTimerHandle ByName;
	// Two looping timers on one object, bound by method pointer and by name, so a single step
	// raises the counter by 2.
	Timers.SetTimer(ByMethod, Target.Get(), &UTimerTarget::Fire, 1.0f, true);
	Timers.SetTimer(ByName, FTimerDelegate::CreateUFunction(Target.Get(), FName("Fire")), 1.0f, true);
	Timers.Tick(1.0f);
	EXPECT_EQ(Target->Calls, 2);

	UTimerTarget* Raw = Target.Get();
	// Marking is enough: although the strong pointer still holds the object, the next Tick drops
	// both timers without calling them.
	Raw->MarkAsGarbage();
	Timers.Tick(1.0f);
	EXPECT_EQ(Raw->Calls, 2);
	EXPECT_EQ(Timers.GetNumTimers(), 0);
}
