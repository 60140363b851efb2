/*
 * Admits players to a world on the side that holds authority. InitGame spawns the session actor,
 * Login creates a controller with its player state, and Logout destroys the controller. Login
 * serves both local players and those of other processes, told apart by whether a local player is
 * passed. PostLogin does nothing here and is called by whoever called Login, once that has
 * succeeded.
 */
#include "GameFramework/GameModeBase.h"

#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "Net/NetDriver.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"

IMPLEMENT_UCLASS(AGameModeBase, "/Script/Engine", CLASS_None)
{
}

AGameModeBase::AGameModeBase()
	: GameSessionClass(AGameSession::StaticClass())
	, PlayerControllerClass(APlayerController::StaticClass())
	, PlayerStateClass(APlayerState::StaticClass())
{
}

void AGameModeBase::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		ErrorMessage = "InitGame: the game mode has no world";
		return;
	}
	// An unset class falls back to AGameSession, and the game mode becomes the session's owner.
	GameSession = World->SpawnActor<AGameSession>(GameSessionClass ? GameSessionClass.Get() : AGameSession::StaticClass(), NAME_None, this);
}

APlayerController* AGameModeBase::Login(ULocalPlayer* LocalPlayer, const FString& Options, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	UWorld* World = GetWorld();
	if (!World || World->IsTearingDown())
	{
		ErrorMessage = "Login: the world is going away";
		return nullptr;
	}
	// Deferred: the controller begins play knowing its player and state.
	APlayerController* Controller = World->SpawnActorDeferred<APlayerController>(PlayerControllerClass ? PlayerControllerClass.Get() : APlayerController::StaticClass());
	if (!Controller)
	{
		ErrorMessage = "Login: could not spawn the player controller";
		return nullptr;
	}
	if (LocalPlayer)
	{
		Controller->SetPlayer(LocalPlayer);
	}
	else
	{
		// Stands for a player of another process, which drives its own copy; its calls go over
		// the connection it logs in on, from its begin of play on.
		Controller->SetRemoteRole(ROLE_AutonomousProxy);
		// Without a net driver the controller simply gets no connection. The driver's logging-in
		// connection is read here, so Login has to run while that login is being handled.
		if (const UNetDriver* Driver = World->GetNetDriver())
		{
			Controller->SetNetConnection(Driver->GetLoggingInConnection());
		}
	}
	APlayerState* State = World->SpawnActorDeferred<APlayerState>(PlayerStateClass ? PlayerStateClass.Get() : APlayerState::StaticClass(), Controller);
	if (State)
	{
		State->SetUniqueId(UniqueId);
		// Numbers are handed out only to states that did spawn, and rise by one with each.
		State->SetPlayerId(NextPlayerId++);
		Controller->SetPlayerState(State);
		// The state finishes first, so it has begun play by the time the controller does in a
		// running world.
		World->FinishSpawning(State);
	}
	World->FinishSpawning(Controller);
	return Controller;
}

void AGameModeBase::PostLogin(APlayerController* NewPlayer)
{
}

void AGameModeBase::Logout(APlayerController* Exiting)
{
	if (Exiting)
	{
		// Destruction goes through the world, which also takes the controller off the list behind
		// GetNumPlayers.
		Exiting->Destroy();
	}
}

int32 AGameModeBase::GetNumPlayers() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetNumPlayerControllers() : 0;
}
