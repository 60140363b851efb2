/*
 * Sets the limit on local players that UGameInstance::CreateLocalPlayer checks, and offers key
 * events to an optional override handler.
 */
#include "Engine/GameViewportClient.h"

#include "Engine/GameInstance.h"
#include "EngineLogs.h"

IMPLEMENT_UCLASS(UGameViewportClient, "/Script/Engine", CLASS_None)
{
	Builder.Property("MaxSplitscreenPlayers", &UGameViewportClient::MaxSplitscreenPlayers);
}

UGameViewportClient::UGameViewportClient() = default;

UGameInstance* UGameViewportClient::GetGameInstance() const
{
	return Cast<UGameInstance>(GetOuter());
}

void UGameViewportClient::SetMaxSplitscreenPlayers(int32 NewMaxSplitscreenPlayers)
{
	// A refused value leaves the former limit in force.
	if (NewMaxSplitscreenPlayers < 1)
	{
		UE_LOG(LogPlayerManagement, Warning, "SetMaxSplitscreenPlayers(%d): at least one local player is needed", NewMaxSplitscreenPlayers);
		return;
	}
	MaxSplitscreenPlayers = NewMaxSplitscreenPlayers;
}

bool UGameViewportClient::InputKey(const FInputKeyEventArgs& EventArgs)
{
	if (OnOverrideInputKeyEvent.IsBound())
	{
		// The handler gets a copy, so the caller's event stays unchanged. Only a true result marks
		// the key as handled; an unbound or declining handler gives false.
		FInputKeyEventArgs Args = EventArgs;
		if (OnOverrideInputKeyEvent.Execute(Args))
		{
			return true;
		}
	}
	return false;
}
