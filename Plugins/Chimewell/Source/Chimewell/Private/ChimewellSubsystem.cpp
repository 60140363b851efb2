/*
 * Keeps the listeners of one subsystem and broadcasts tagged events to them synchronously, with a
 * depth counter shared by nested dispatches to bound recursion.
 */
#include "ChimewellSubsystem.h"

DEFINE_LOG_CATEGORY(LogChimewell);

IMPLEMENT_UCLASS(UChimewellSubsystem, "/Script/Chimewell", CLASS_None)
{
}

FDelegateHandle UChimewellSubsystem::AddOnGameplayEventDelegate(FGameplayEventDelegate Delegate)
{
	if (!Delegate.IsBound())
	{
		UE_LOG(LogChimewell, Warning, "AddOnGameplayEventDelegate: the delegate is bound to nothing; no listener added");
		return FDelegateHandle();
	}
	return Listeners.Add(std::move(Delegate));
}

bool UChimewellSubsystem::RemoveOnGameplayEventDelegate(FDelegateHandle Handle)
{
	return Handle.IsValid() && Listeners.Remove(Handle);
}

void UChimewellSubsystem::DispatchGameplayEvent(const FGameplayEvent& Event)
{
	if (!Event.GameplayTag.IsValid())
	{
		UE_LOG(LogChimewell, Warning, "DispatchGameplayEvent: an event without a valid gameplay tag is not dispatched");
		return;
	}
	// Tested before the increment: with a limit of 32, the 32nd nested dispatch still runs at
	// depth 31 and the 33rd is dropped.
	if (DispatchDepth >= MaxDispatchDepth)
	{
		UE_LOG(LogChimewell, Error, "DispatchGameplayEvent: event %s dropped: dispatches nested deeper than %d", *Event.GameplayTag.ToString(), MaxDispatchDepth);
		return;
	}
	// Raised only after both early returns, so each increment meets its decrement.
	++DispatchDepth;
	Listeners.Broadcast(Event);
	--DispatchDepth;
}

void UChimewellSubsystem::Deinitialize()
{
	Listeners.Clear();
	Super::Deinitialize();
}
