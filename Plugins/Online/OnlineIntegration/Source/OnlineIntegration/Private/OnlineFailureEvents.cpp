/*
 * Wraps a tag and an optional text payload in a gameplay event and gives it to the game instance's
 * event subsystem. The public functions differ just in the payload they build; each ends in
 * Dispatch, which does the sending.
 */
#include "OnlineFailureEvents.h"

#include "ChimewellSubsystem.h"
#include "Engine/GameInstance.h"
#include "GameplayEvent.h"
#include "Misc/Variant.h"

namespace UE::OnlineIntegration
{
	namespace
	{
		void Dispatch(UGameInstance* GameInstance, const FGameplayTag& Tag, FVariant&& Payload)
		{
			UChimewellSubsystem* Events = IsValid(GameInstance) ? GameInstance->GetSubsystem<UChimewellSubsystem>() : nullptr;
			if (!Events)
			{
				return;
			}
			FGameplayEvent Event;
			Event.GameplayTag = Tag;
			Event.Payload = std::move(Payload);
			Events->DispatchGameplayEvent(Event);
		}
	}

	void DispatchFailureEvent(UGameInstance* GameInstance, const FGameplayTag& Tag, const FString& PayloadText)
	{
		Dispatch(GameInstance, Tag, FVariant(PayloadText));
	}

	void DispatchFailureEvent(UGameInstance* GameInstance, const FGameplayTag& Tag, const UE::Online::FOnlineError& Error)
	{
		// The error goes out as its log text, so receivers get the same payload type as from the
		// overload above.
		DispatchFailureEvent(GameInstance, Tag, Error.GetLogString());
	}

	void DispatchFailureEventWithoutPayload(UGameInstance* GameInstance, const FGameplayTag& Tag)
	{
		Dispatch(GameInstance, Tag, FVariant());
	}
}
