#pragma once

#include "CoreUObject.h"
#include "InputKeyEventArgs.h"

class UGameInstance;

// Answers true when it handled the key; the event may be changed for later handlers.
DECLARE_DELEGATE_RetVal_OneParam(bool, FOverrideInputKeyHandler, FInputKeyEventArgs& /*EventArgs*/);

// The game's window onto the world. Holds the limit of local players and lets code intercept
// key input before the players see it. Not created on a dedicated server.
class UGameViewportClient : public UObject
{
	DECLARE_UCLASS(UGameViewportClient, UObject)
public:
	UGameViewportClient();

	UGameInstance* GetGameInstance() const;

	// The most local players the game instance creates.
	int32 MaxSplitscreenPlayers = 4;
	int32 GetMaxSplitscreenPlayers() const { return MaxSplitscreenPlayers; }
	// Values below 1 are refused with a Warning.
	void SetMaxSplitscreenPlayers(int32 NewMaxSplitscreenPlayers);

	// Consulted first by InputKey, with a copy of the event.
	FOverrideInputKeyHandler& OnOverrideInputKey() { return OnOverrideInputKeyEvent; }

	// A key event from the platform (or a test): true when handled. The override handler sees it
	// first; nothing else consumes keys in the engine layer.
	virtual bool InputKey(const FInputKeyEventArgs& EventArgs);

private:
	FOverrideInputKeyHandler OnOverrideInputKeyEvent;
};
