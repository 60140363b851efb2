#pragma once

#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"

// The demo game's player controller: it carries the online integration's controller component,
// so that a listen host's coordinator can bring its player into mirror sessions.
class ADemoPlayerController : public APlayerController
{
	DECLARE_UCLASS(ADemoPlayerController, APlayerController)
public:
	ADemoPlayerController();
};

// Spawns ADemoPlayerController for every player.
class ADemoGameMode : public AGameModeBase
{
	DECLARE_UCLASS(ADemoGameMode, AGameModeBase)
public:
	ADemoGameMode();
};
