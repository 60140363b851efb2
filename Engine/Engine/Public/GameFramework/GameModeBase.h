#pragma once

#include "GameFramework/Actor.h"
#include "GameFramework/OnlineReplStructs.h"

class AGameSession;
class APlayerController;
class APlayerState;
class ULocalPlayer;

// The rules of the current map, on the server (or a standalone game) only. Spawns the game
// session when the game is initialised and a controller and player state for each player that
// logs in. Games subclass it and set the classes in their constructor.
class AGameModeBase : public AActor
{
	DECLARE_UCLASS(AGameModeBase, AActor)
public:
	AGameModeBase();

	TSubclassOf<AGameSession> GameSessionClass;
	TSubclassOf<APlayerController> PlayerControllerClass;
	TSubclassOf<APlayerState> PlayerStateClass;

	// Spawned by InitGame.
	TObjectPtr<AGameSession> GameSession;

	// Called once by the engine after spawning the game mode, before any player logs in.
	virtual void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage);
	// Spawns the controller and player state of a player that joins: a local player of this
	// process, or (LocalPlayer null) a remote player. Null, with ErrorMessage set, when refused.
	virtual APlayerController* Login(ULocalPlayer* LocalPlayer, const FString& Options, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage);
	virtual void PostLogin(APlayerController* NewPlayer);
	// A player leaves: its controller and player state are destroyed.
	virtual void Logout(APlayerController* Exiting);

	int32 GetNumPlayers() const;

private:
	int32 NextPlayerId = 256;
};
