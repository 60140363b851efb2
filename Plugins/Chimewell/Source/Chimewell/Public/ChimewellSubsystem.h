#pragma once

#include "GameplayEvent.h"
#include "Subsystems/GameInstanceSubsystem.h"

DECLARE_LOG_CATEGORY_EXTERN(LogChimewell, Log, All);

DECLARE_DELEGATE_OneParam(FGameplayEventDelegate, const FGameplayEvent&);
DECLARE_MULTICAST_DELEGATE_OneParam(FGameplayEventMulticastDelegate, const FGameplayEvent&);

// Delivers gameplay events to listeners, one subsystem per game instance. Dispatching code
// fetches it from its game instance and dispatches events it builds on its stack.
class UChimewellSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UChimewellSubsystem, UGameInstanceSubsystem)
public:
	// Adds a listener for every event dispatched from now on. A listener bound to an object is
	// dropped with it. An invalid handle, with a Warning, for a delegate bound to nothing.
	FDelegateHandle AddOnGameplayEventDelegate(FGameplayEventDelegate Delegate);
	// False when no listener has that handle (already removed, or never added).
	bool RemoveOnGameplayEventDelegate(FDelegateHandle Handle);

	// Delivers the event to every listener, in the order they were added, before returning.
	// Listeners may dispatch further events and add or remove listeners meanwhile: a listener
	// removed hears nothing more, even of this event; one added first hears the next event.
	// Rejected (Warning) for an event without a valid tag, and (Error) when dispatches nest deeper
	// than MaxDispatchDepth, which only a listener re-dispatching without end reaches.
	void DispatchGameplayEvent(const FGameplayEvent& Event);

	int32 NumListeners() const { return Listeners.NumBound(); }

	static constexpr int32 MaxDispatchDepth = 32;

	void Deinitialize() override;

private:
	FGameplayEventMulticastDelegate Listeners;
	int32 DispatchDepth = 0;
};
