#pragma once

#include "CoreMinimal.h"
#include "Engine/TimerHandle.h"

#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

DECLARE_LOG_CATEGORY_EXTERN(LogTimerManager, Log, All);

DECLARE_DELEGATE(FTimerDelegate);

// The timers of one world, on simulated time: they move only when the frame driver ticks the
// world (Tick adds the frame's delta). Timers fire inside Tick, earliest first; a callback may set
// or clear any timer, its own included. A timer set during Tick is first due in a later Tick. A
// looping timer that fell several periods behind fires once per period missed. A timer whose
// delegate target is gone is dropped without firing. Timers end with their manager (their world).
class FTimerManager
{
public:
	FTimerManager();
	~FTimerManager();
	FTimerManager(const FTimerManager&) = delete;
	FTimerManager& operator=(const FTimerManager&) = delete;

	// Sets a timer calling Delegate after FirstDelay seconds (Rate when negative), then every Rate
	// seconds when looping. A timer the handle already names is cleared first. A Rate of 0 or less
	// only clears that timer (the handle becomes invalid).
	void SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& InDelegate, float InRate, bool bInLoop, float InFirstDelay = -1.0f);
	template <typename UserClass>
	void SetTimer(FTimerHandle& InOutHandle, UserClass* InObject, void (UserClass::*InMethod)(), float InRate, bool bInLoop = false, float InFirstDelay = -1.0f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(InObject, InMethod), InRate, bInLoop, InFirstDelay);
	}
	void SetTimer(FTimerHandle& InOutHandle, std::function<void()>&& Callback, float InRate, bool bInLoop, float InFirstDelay = -1.0f);

	// Fires once, in the next Tick.
	FTimerHandle SetTimerForNextTick(const FTimerDelegate& InDelegate);
	template <typename UserClass>
	FTimerHandle SetTimerForNextTick(UserClass* InObject, void (UserClass::*InMethod)())
	{
		return SetTimerForNextTick(FTimerDelegate::CreateUObject(InObject, InMethod));
	}
	FTimerHandle SetTimerForNextTick(std::function<void()>&& Callback);

	// Removes the timer (if any) and invalidates the handle.
	void ClearTimer(FTimerHandle& InHandle);
	// Removes every timer whose delegate is bound to that object.
	void ClearAllTimersForObject(const void* Object);
	void ClearAllTimers();

	// A timer that is set and not paused.
	bool IsTimerActive(FTimerHandle InHandle) const;
	bool IsTimerPending(FTimerHandle InHandle) const;
	bool TimerExists(FTimerHandle InHandle) const;
	// Seconds until the timer fires next; -1 when there is no such timer.
	float GetTimerRemaining(FTimerHandle InHandle) const;
	// Seconds since it was set or last fired; -1 when there is no such timer.
	float GetTimerElapsed(FTimerHandle InHandle) const;
	// -1 when there is no such timer.
	float GetTimerRate(FTimerHandle InHandle) const;
	int32 GetNumTimers() const { return static_cast<int32>(Timers.size()); }

	void Tick(float DeltaSeconds);
	// Seconds this manager has been ticked for.
	double GetTimeSeconds() const { return InternalTime; }

private:
	struct FTimerData
	{
		FTimerDelegate Delegate;
		std::function<void()> Callback;
		double ExpireTime = 0.0;
		// Length of the period now running: the first delay, then the rate.
		double Interval = 0.0;
		float Rate = 0.0f;
		bool bLoop = false;
		// Set during a Tick: joins the schedule when that Tick ends.
		bool bPending = false;
		uint64 Generation = 0;
	};
	struct FScheduled
	{
		double ExpireTime;
		uint64 Sequence;
		uint64 Handle;
		uint64 Generation;
		friend bool operator>(const FScheduled& A, const FScheduled& B)
		{
			return A.ExpireTime != B.ExpireTime ? A.ExpireTime > B.ExpireTime : A.Sequence > B.Sequence;
		}
	};

	uint64 AddTimer(FTimerData&& Data, float InFirstDelay);
	void Schedule(uint64 Handle, FTimerData& Data);
	bool IsBound(const FTimerData& Data) const;
	void Fire(const FTimerData& Data) const;
	const FTimerData* Find(FTimerHandle InHandle) const;

	std::unordered_map<uint64, FTimerData> Timers;
	std::priority_queue<FScheduled, std::vector<FScheduled>, std::greater<FScheduled>> Queue;
	std::vector<uint64> PendingTimers;
	double InternalTime = 0.0;
	uint64 NextHandle = 0;
	uint64 NextSequence = 0;
	uint64 NextGeneration = 0;
	bool bTicking = false;
};
