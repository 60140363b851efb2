#pragma once

#include "GameFramework/Actor.h"

// The game mode's representative of the online game session on the server.
class AGameSession : public AActor
{
	DECLARE_UCLASS(AGameSession, AActor)
public:
	AGameSession();

	// The session's name with the online services.
	FName SessionName;
	int32 MaxPlayers = 16;
};
