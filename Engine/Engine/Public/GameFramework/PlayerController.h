#pragma once

#include "GameFramework/Actor.h"
#include "GenericPlatform/PlatformUserId.h"
#include "Misc/Guid.h"

class APlayerState;
class ULocalPlayer;
class UNetConnection;

// A player's controller in the current world. A local controller belongs to a local player of
// this process; a remote one stands on the server for a player of another process (it has no
// local player). Each world spawns its own controllers: travelling replaces them.
class APlayerController : public AActor
{
	DECLARE_UCLASS(APlayerController, AActor)
public:
	APlayerController();

	// Driven by a local player of this process.
	bool IsLocalController() const;
	bool IsLocalPlayerController() const { return IsLocalController(); }
	ULocalPlayer* GetLocalPlayer() const;
	// The local player's platform user; none for a remote controller.
	FPlatformUserId GetPlatformUserId() const;

	template <typename T = APlayerState>
	T* GetPlayerState() const
	{
		return Cast<T>(PlayerState.Get());
	}

	// Asks this process to travel: a map name loads that map, an address ("host:port[/Map]")
	// joins that server. Carried out by the engine in the next frame; a failure raises the
	// engine's travel-failure event. Only for local controllers.
	void ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless = false, FGuid MapPackageGuid = FGuid());

	// On the server, the connection of the remote player this controller stands for; on a
	// client, the connection to the server. Null for a listen host's or standalone game's own
	// controller.
	UNetConnection* GetNetConnection() const override;
	void SetNetConnection(UNetConnection* InConnection);

	// The engine and the game mode call these while spawning players.
	void SetPlayer(ULocalPlayer* InPlayer);
	void SetPlayerState(APlayerState* InPlayerState);

	// Spawned with the controller and owned by it.
	TObjectPtr<APlayerState> PlayerState;

protected:
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

private:
	TWeakObjectPtr<ULocalPlayer> Player;
	TWeakObjectPtr<UNetConnection> NetConnection;
};
