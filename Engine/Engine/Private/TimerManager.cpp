/*
 * Keeps timers on a clock that moves only in Tick. Timers holds the live data by handle, while
 * Queue holds expiry entries; clearing a timer leaves its entry behind, and Tick discards entries
 * whose handle or generation no longer matches. Timers added while Tick runs wait in PendingTimers
 * and are scheduled when it ends.
 */
#include "TimerManager.h"

#include <cmath>

DEFINE_LOG_CATEGORY(LogTimerManager);

FTimerManager::FTimerManager() = default;

FTimerManager::~FTimerManager() = default;

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& InDelegate, float InRate, bool bInLoop, float InFirstDelay)
{
	// The old timer goes first, so a rate of zero or less simply clears it and leaves the handle
	// invalid.
	ClearTimer(InOutHandle);
	if (InRate <= 0.0f)
	{
		return;
	}
	FTimerData Data;
	Data.Delegate = InDelegate;
	Data.Rate = InRate;
	Data.bLoop = bInLoop;
	InOutHandle.Handle = AddTimer(std::move(Data), InFirstDelay);
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, std::function<void()>&& Callback, float InRate, bool bInLoop, float InFirstDelay)
{
	ClearTimer(InOutHandle);
	if (InRate <= 0.0f || !Callback)
	{
		return;
	}
	FTimerData Data;
	Data.Callback = std::move(Callback);
	Data.Rate = InRate;
	Data.bLoop = bInLoop;
	InOutHandle.Handle = AddTimer(std::move(Data), InFirstDelay);
}

// With a delay of zero the timer is due at the current time, so the next Tick fires it even if no
// time passes. Set from inside a timer, it waits for the following Tick.
FTimerHandle FTimerManager::SetTimerForNextTick(const FTimerDelegate& InDelegate)
{
	FTimerHandle Handle;
	FTimerData Data;
	Data.Delegate = InDelegate;
	Handle.Handle = AddTimer(std::move(Data), 0.0f);
	return Handle;
}

FTimerHandle FTimerManager::SetTimerForNextTick(std::function<void()>&& Callback)
{
	FTimerHandle Handle;
	if (!Callback)
	{
		return Handle;
	}
	FTimerData Data;
	Data.Callback = std::move(Callback);
	Handle.Handle = AddTimer(std::move(Data), 0.0f);
	return Handle;
}

uint64 FTimerManager::AddTimer(FTimerData&& Data, float InFirstDelay)
{
	const uint64 Handle = ++NextHandle;
	// A negative first delay means one full rate. At time 10 with rate 2, a delay of -1 expires at
	// 12 and a delay of 0.5 at 10.5.
	const double FirstDelay = InFirstDelay >= 0.0f ? InFirstDelay : Data.Rate;
	Data.ExpireTime = InternalTime + FirstDelay;
	Data.Interval = FirstDelay;
	Data.Generation = ++NextGeneration;
	FTimerData& Stored = Timers.emplace(Handle, std::move(Data)).first->second;
	// Held back during Tick: otherwise a callback that sets a timer with no delay each time would
	// keep the loop below from ending.
	if (bTicking)
	{
		Stored.bPending = true;
		PendingTimers.push_back(Handle);
	}
	else
	{
		Schedule(Handle, Stored);
	}
	return Handle;
}

void FTimerManager::Schedule(uint64 Handle, FTimerData& Data)
{
	Queue.push(FScheduled{Data.ExpireTime, ++NextSequence, Handle, Data.Generation});
}

void FTimerManager::ClearTimer(FTimerHandle& InHandle)
{
	if (InHandle.IsValid())
	{
		Timers.erase(InHandle.Handle);
	}
	InHandle.Invalidate();
}

void FTimerManager::ClearAllTimersForObject(const void* Object)
{
	if (!Object)
	{
		return;
	}
	// Timers set with a plain callback have no bound delegate and are not matched. Handles held
	// elsewhere keep their number but find nothing.
	std::erase_if(Timers, [Object](const auto& Pair) { return Pair.second.Delegate.IsBoundToObject(Object); });
}

// NextHandle is not reset, so an old handle cannot match a timer made later.
void FTimerManager::ClearAllTimers()
{
	Timers.clear();
	Queue = {};
	PendingTimers.clear();
}

const FTimerManager::FTimerData* FTimerManager::Find(FTimerHandle InHandle) const
{
	if (!InHandle.IsValid())
	{
		return nullptr;
	}
	const auto It = Timers.find(InHandle.Handle);
	return It == Timers.end() ? nullptr : &It->second;
}

bool FTimerManager::IsTimerActive(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	return Data && !Data->bPending;
}

bool FTimerManager::IsTimerPending(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	return Data && Data->bPending;
}

bool FTimerManager::TimerExists(FTimerHandle InHandle) const
{
	return Find(InHandle) != nullptr;
}

// 0 for a timer that is overdue, -1 for an unknown handle.
float FTimerManager::GetTimerRemaining(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	return Data ? static_cast<float>(std::max(0.0, Data->ExpireTime - InternalTime)) : -1.0f;
}

float FTimerManager::GetTimerElapsed(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	// ExpireTime less Interval is when the current wait began. Set at 10 with a first delay of 3,
	// a timer expires at 13 and at 11 has run for 1.
	return Data ? static_cast<float>(std::max(0.0, InternalTime - (Data->ExpireTime - Data->Interval))) : -1.0f;
}

float FTimerManager::GetTimerRate(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	return Data ? Data->Rate : -1.0f;
}

bool FTimerManager::IsBound(const FTimerData& Data) const
{
	return Data.Callback ? true : Data.Delegate.IsBound();
}

void FTimerManager::Fire(const FTimerData& Data) const
{
	if (Data.Callback)
	{
		Data.Callback();
	}
	else
	{
		Data.Delegate.ExecuteIfBound();
	}
}

void FTimerManager::Tick(float DeltaSeconds)
{
	if (bTicking)
	{
		UE_LOG(LogTimerManager, Warning, "FTimerManager::Tick called from inside a timer; ignored");
		return;
	}
	// Without a positive delta the clock stands still, but timers already due still fire.
	if (DeltaSeconds > 0.0f)
	{
		InternalTime += DeltaSeconds;
	}
	bTicking = true;
	while (!Queue.empty() && Queue.top().ExpireTime <= InternalTime)
	{
		const FScheduled Due = Queue.top();
		Queue.pop();
		auto It = Timers.find(Due.Handle);
		if (It == Timers.end() || It->second.Generation != Due.Generation)
		{
			continue;
		}
		// The delegate is no longer bound, so the timer is removed instead of being called.
		if (!IsBound(It->second))
		{
			Timers.erase(It);
			continue;
		}
		if (!It->second.bLoop)
		{
			// Gone before its call: the callback may set a new timer through the same handle.
			FTimerData Call = std::move(It->second);
			Timers.erase(It);
			Fire(Call);
			continue;
		}

		const double Rate = It->second.Rate;
		// Makes up for the periods a long frame skipped. With rate 0.5, expiry at 1.0 and time
		// 2.2, floor(1.2 / 0.5) + 1 gives 3 calls. Rate is above zero here, as SetTimer refuses
		// other values.
		const int32 CallCount = static_cast<int32>(std::floor((InternalTime - It->second.ExpireTime) / Rate)) + 1;
		const uint64 Generation = It->second.Generation;
		// The callback may clear or replace this timer; call from a copy and look it up again.
		const FTimerData Call = It->second;
		auto Current = It;
		for (int32 Index = 0; Index < CallCount; ++Index)
		{
			Fire(Call);
			// A callback may have erased the entry, so the old iterator must not be used again.
			Current = Timers.find(Due.Handle);
			if (Current == Timers.end() || Current->second.Generation != Generation)
			{
				break;
			}
		}
		if (Current != Timers.end() && Current->second.Generation == Generation)
		{
			// Advances by whole periods from the old expiry, not from the current time, so the
			// rhythm does not drift: the example above moves from 1.0 to 2.5.
			Current->second.ExpireTime += CallCount * Rate;
			Current->second.Interval = Rate;
			Schedule(Due.Handle, Current->second);
		}
	}
	bTicking = false;

	// Timers cleared since they were added are no longer found and are skipped. The others keep
	// the expiry worked out when they were set.
	for (const uint64 Handle : PendingTimers)
	{
		const auto It = Timers.find(Handle);
		if (It != Timers.end() && It->second.bPending)
		{
			It->second.bPending = false;
			Schedule(Handle, It->second);
		}
	}
	PendingTimers.clear();
}
