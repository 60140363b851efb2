#pragma once

#include "GameplayTagContainer.h"
#include "Online/OnlineError.h"

class UGameInstance;

// Failure events the module dispatches for the game to show: a tag under "Online.Error" (or
// "Online.NoError"), no objects, and a payload that is either a String variant holding the text
// (written with the memory writer) or empty.
namespace UE::OnlineIntegration
{
	// Null game instance or no gameplay-event subsystem: nothing is dispatched.
	void DispatchFailureEvent(UGameInstance* GameInstance, const FGameplayTag& Tag, const FString& PayloadText);
	void DispatchFailureEvent(UGameInstance* GameInstance, const FGameplayTag& Tag, const UE::Online::FOnlineError& Error);
	// The event with an empty variant.
	void DispatchFailureEventWithoutPayload(UGameInstance* GameInstance, const FGameplayTag& Tag);
}
