/*
 * Ties a controller to its local player, its network connection and its player state. A controller
 * counts as local exactly while a local player is set, and both client travel and the platform
 * user id depend on that. The setters for the player and the state also write the link back from
 * the other object.
 */
#include "GameFramework/PlayerController.h"

#include "Engine/Engine.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "Net/NetDriver.h"
#include "GameFramework/PlayerState.h"

IMPLEMENT_UCLASS(APlayerController, "/Script/Engine", CLASS_None)
{
}

APlayerController::APlayerController()
{
	SetReplicates(true);
}

bool APlayerController::IsLocalController() const
{
	return Player.IsValid();
}

ULocalPlayer* APlayerController::GetLocalPlayer() const
{
	return Player.Get();
}

FPlatformUserId APlayerController::GetPlatformUserId() const
{
	const ULocalPlayer* LocalPlayer = GetLocalPlayer();
	return LocalPlayer ? LocalPlayer->GetPlatformUserId() : PLATFORMUSERID_NONE;
}

UNetConnection* APlayerController::GetNetConnection() const
{
	return NetConnection.Get();
}

void APlayerController::SetNetConnection(UNetConnection* InConnection)
{
	NetConnection = InConnection;
}

void APlayerController::SetPlayer(ULocalPlayer* InPlayer)
{
	Player = InPlayer;
	if (InPlayer)
	{
		InPlayer->SetPlayerController(this);
	}
}

void APlayerController::SetPlayerState(APlayerState* InPlayerState)
{
	PlayerState = InPlayerState;
	// Null clears only this side of the link; the former state keeps its owner.
	if (InPlayerState)
	{
		InPlayerState->SetOwner(this);
	}
}

void APlayerController::ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid MapPackageGuid)
{
	if (!IsLocalController())
	{
		// A remote player's controller would forward this to its process over the network.
		UE_LOG(LogEngine, Warning, "ClientTravel(%s): %s is not a local controller", *URL, *GetName());
		return;
	}
	UEngine* Engine = GEngine;
	if (!Engine)
	{
		UE_LOG(LogEngine, Warning, "ClientTravel(%s): no engine in this process", *URL);
		return;
	}
	Engine->SetClientTravel(GetWorld(), *URL, TravelType);
}

void APlayerController::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	Super::EndPlay(EndPlayReason);
	// The state does not outlive its controller. The check keeps a state that is already going
	// away from being destroyed twice.
	if (PlayerState && !PlayerState->IsActorBeingDestroyed())
	{
		PlayerState->Destroy();
	}
}
