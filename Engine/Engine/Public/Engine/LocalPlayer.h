#pragma once

#include "CoreUObject.h"
#include "GameFramework/OnlineReplStructs.h"
#include "GenericPlatform/PlatformUserId.h"

class APlayerController;
class UGameInstance;
class UGameViewportClient;

// A player sitting at this process's machine: created by the game instance (the outer), mapped to a
// platform user, and given a controller in every world the game travels to.
class ULocalPlayer : public UObject
{
	DECLARE_UCLASS(ULocalPlayer, UObject)
public:
	ULocalPlayer();

	UGameInstance* GetGameInstance() const;
	UWorld* GetWorld() const override;

	// The legacy controller id: the platform user index this player was created for.
	int32 GetControllerId() const { return ControllerId; }
	void SetControllerId(int32 NewControllerId) { ControllerId = NewControllerId; }
	FPlatformUserId GetPlatformUserId() const { return PlatformUserId; }
	void SetPlatformUserId(FPlatformUserId InPlatformUserId) { PlatformUserId = InPlatformUserId; }
	// The online id this player logs in to a server with: the cached id when the game set one,
	// else the account its platform user is logged in with on this process's platform online
	// services ([OnlineServices] DefaultPlatformService in the engine configuration, else the run's
	// Platform provider), read now so a sign-in made since the player was created counts. Invalid
	// when neither holds an id.
	FUniqueNetIdRepl GetPreferredUniqueNetId() const;
	void SetCachedUniqueNetId(const FUniqueNetIdRepl& InUniqueNetId) { CachedUniqueNetId = InUniqueNetId; }

	// Position in the game instance's local players; INDEX_NONE once removed.
	int32 GetLocalPlayerIndex() const;

	// The controller in InWorld (in the current world when null); null when it has none there.
	APlayerController* GetPlayerController(const UWorld* const InWorld) const;
	void SetPlayerController(APlayerController* InPlayerController);
	// Spawns this player's controller in InWorld: through the game mode on a server or standalone
	// game, as the autonomous proxy of the server's controller on a client. False, with OutError
	// set, when the world refuses.
	virtual bool SpawnPlayActor(const FString& URL, FString& OutError, UWorld* InWorld);

	// Called when the game instance adds or removes the player.
	virtual void PlayerAdded(UGameViewportClient* InViewportClient, FPlatformUserId InUserId);
	virtual void PlayerRemoved();

private:
	TWeakObjectPtr<APlayerController> PlayerController;
	FPlatformUserId PlatformUserId;
	FUniqueNetIdRepl CachedUniqueNetId;
	int32 ControllerId = INDEX_NONE;
};
