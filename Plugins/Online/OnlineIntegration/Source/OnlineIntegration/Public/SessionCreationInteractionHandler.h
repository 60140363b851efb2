#pragma once

#include "CoreUObject.h"

// The game's answer when it is asked whether to host offline instead. Declared for the game; the
// module does not use it.
enum class EOfflineSessionPromptResult : uint8
{
	CancelSessionCreation = 0,
	CreateOfflineSession = 1
};

// An interface the game may implement to take part in hosting a session. Declared for the game;
// it has no operations and the module neither calls nor implements it.
class USessionCreationInteractionHandler : public UObject
{
	DECLARE_UCLASS(USessionCreationInteractionHandler, UObject)
};
