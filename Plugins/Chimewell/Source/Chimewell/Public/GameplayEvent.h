#pragma once

#include "CoreUObject.h"
#include "GameplayTagContainer.h"
#include "Misc/Variant.h"

// Something that happened in the game, as listeners of the gameplay-event subsystem receive it.
struct FGameplayEvent
{
	// What happened.
	FGameplayTag GameplayTag;
	// Who took part (players, their controllers, actors). Held weakly: an event a listener keeps
	// neither keeps them alive nor dangles, and an entry reads null once its object is gone.
	TArray<TWeakObjectPtr<UObject>> InvolvedObjects;
	// Event-specific data, such as a count or a text; empty when the event carries none.
	FVariant Payload;
};
