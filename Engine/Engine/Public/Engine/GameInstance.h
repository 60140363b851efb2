#pragma once

#include "CoreUObject.h"
#include "GenericPlatform/PlatformUserId.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "TimerManager.h"

#include <memory>

class APlayerController;
class UEngine;
class UGameViewportClient;
class ULocalPlayer;
class UOnlineSession;
class UWorld;

// The game's lasting state in one process: it outlives the worlds (maps) it travels between and
// owns the game-instance subsystems, the local players and the game viewport client.
//
// Init creates the online session object and creates and initialises the subsystems; Shutdown
// removes the local players and deinitialises the subsystems in reverse order. The process
// creates the game instance with the engine as outer, gives it its viewport client, calls Init,
// creates the first local player and loads the first map.
class UGameInstance : public UObject
{
	DECLARE_UCLASS(UGameInstance, UObject)
public:
	UGameInstance();

	virtual void Init();
	virtual void Shutdown();
	bool IsInitialized() const { return bInitialized; }

	// The current world (map); null before the first world exists and after shutdown.
	UWorld* GetWorld() const override;
	UEngine* GetEngine() const;

	// The subsystem of class T, or of the subclass that replaced it; null when there is none.
	template <typename T>
	T* GetSubsystem() const
	{
		return SubsystemCollection.GetSubsystem<T>();
	}
	template <typename T>
	static T* GetSubsystem(const UGameInstance* GameInstance)
	{
		return GameInstance ? GameInstance->GetSubsystem<T>() : nullptr;
	}
	UGameInstanceSubsystem* GetSubsystemBase(const UClass* SubsystemClass) const;
	template <typename T>
	TArray<T*> GetSubsystemArray() const
	{
		return SubsystemCollection.GetSubsystemArray<T>();
	}

	bool IsDedicatedServerInstance() const { return bDedicatedServer; }
	void SetDedicatedServerInstance(bool bInDedicatedServer) { bDedicatedServer = bInDedicatedServer; }

	// Local players, in the order they were added; the index is the local player index.
	const TArray<TObjectPtr<ULocalPlayer>>& GetLocalPlayers() const { return LocalPlayers; }
	int32 GetNumLocalPlayers() const { return LocalPlayers.Num(); }
	ULocalPlayer* GetLocalPlayerByIndex(int32 Index) const;
	ULocalPlayer* GetFirstGamePlayer() const;
	// The first local player controller of World (or of the current world when null).
	APlayerController* GetFirstLocalPlayerController(const UWorld* World = nullptr) const;
	// The first local player's controller; with bRequiresValidUniqueId, only when its player
	// state carries a valid unique id.
	APlayerController* GetPrimaryPlayerController(bool bRequiresValidUniqueId = true) const;

	// Creates a local player for the platform user and adds it. With bSpawnPlayerController and
	// a world in play, the player also gets its controller there. Null, with OutError set and a
	// Warning, when the viewport's limit of local players is reached or the user already has a
	// local player.
	ULocalPlayer* CreateLocalPlayer(FPlatformUserId UserId, FString& OutError, bool bSpawnPlayerController);
	// The same for a legacy controller id (a platform user index).
	ULocalPlayer* CreateLocalPlayer(int32 ControllerId, FString& OutError, bool bSpawnPlayerController);
	// Adds an existing local player; returns its index (INDEX_NONE for a null player, the old
	// index when it is already added).
	int32 AddLocalPlayer(ULocalPlayer* NewPlayer, FPlatformUserId UserId);
	// Removes the player and destroys its controller; false when it is not one of ours.
	bool RemoveLocalPlayer(ULocalPlayer* ExistingPlayer);
	ULocalPlayer* FindLocalPlayerFromPlatformUserId(FPlatformUserId UserId) const;
	ULocalPlayer* FindLocalPlayerFromControllerId(int32 ControllerId) const;

	UGameViewportClient* GetGameViewportClient() const { return ViewportClient.Get(); }
	UOnlineSession* GetOnlineSession() const { return OnlineSession.Get(); }

	// Timers that outlive a map load: the frame driver ticks them before the worlds' timers, and
	// Shutdown clears them. A world's own timers end with their world.
	FTimerManager& GetTimerManager() const { return *TimerManager; }
	// The class of the online session object Init creates; games override it.
	virtual UClass* GetOnlineSessionClass() const;

	// The process's start-up and travel use these; game code travels through UWorld and
	// APlayerController.
	void SetCurrentWorld(UWorld* NewWorld);
	void SetGameViewportClient(UGameViewportClient* NewViewportClient);

protected:
	TArray<TObjectPtr<ULocalPlayer>> LocalPlayers;

private:
	friend class ULocalPlayer;

	FSubsystemCollection<UGameInstanceSubsystem> SubsystemCollection;
	TObjectPtr<UWorld> CurrentWorld;
	TObjectPtr<UGameViewportClient> ViewportClient;
	TObjectPtr<UOnlineSession> OnlineSession;
	std::unique_ptr<FTimerManager> TimerManager;
	bool bDedicatedServer = false;
	bool bInitialized = false;
};
