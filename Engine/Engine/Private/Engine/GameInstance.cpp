/*
 * Holds what lasts across map changes: the local players, the subsystems, the timers, the online
 * session and a reference to the current world. Init and Shutdown form a pair guarded by one flag,
 * and Shutdown takes things down in roughly the reverse order. Players are created under a limit
 * set by the viewport client and get their controllers either here, when play has begun, or from
 * the engine's map load.
 */
#include "Engine/GameInstance.h"

#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "GameFramework/OnlineSession.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"

IMPLEMENT_UCLASS(UGameInstance, "/Script/Engine", CLASS_None)
{
}

// The timer manager exists from construction on, so it can be used before Init and needs no null
// check in Shutdown.
UGameInstance::UGameInstance() : TimerManager(std::make_unique<FTimerManager>())
{
}

void UGameInstance::Init()
{
	if (bInitialized)
	{
		UE_LOG(LogEngine, Warning, "UGameInstance::Init: %s is already initialised", *GetName());
		return;
	}
	// Set before the session and subsystems start, so a call back into Init from either is
	// refused.
	bInitialized = true;
	// A null class means a game without an online session, a case UEngine::HandleNetworkFailure
	// allows for.
	if (UClass* SessionClass = GetOnlineSessionClass())
	{
		OnlineSession = NewObject<UOnlineSession>(this, SessionClass);
		if (OnlineSession)
		{
			OnlineSession->RegisterOnlineDelegates();
		}
	}
	// Comes after the session, so subsystems can already find it when they start.
	SubsystemCollection.Initialize(this);
}

void UGameInstance::Shutdown()
{
	if (!bInitialized)
	{
		return;
	}
	bInitialized = false;
	// Goes backwards because each removal shortens the array: with three players it visits 2, 1
	// and 0 and skips none.
	for (int32 Index = LocalPlayers.Num() - 1; Index >= 0; --Index)
	{
		RemoveLocalPlayer(LocalPlayers[Index]);
	}
	SubsystemCollection.Deinitialize();
	TimerManager->ClearAllTimers();
	if (OnlineSession)
	{
		OnlineSession->ClearOnlineDelegates();
		OnlineSession = nullptr;
	}
}

UClass* UGameInstance::GetOnlineSessionClass() const
{
	return UOnlineSession::StaticClass();
}

UWorld* UGameInstance::GetWorld() const
{
	return CurrentWorld.Get();
}

// Relies on the engine being the outer object; with another kind of outer the cast gives null.
UEngine* UGameInstance::GetEngine() const
{
	return Cast<UEngine>(GetOuter());
}

UGameInstanceSubsystem* UGameInstance::GetSubsystemBase(const UClass* SubsystemClass) const
{
	return static_cast<UGameInstanceSubsystem*>(SubsystemCollection.GetSubsystemInternal(SubsystemClass));
}

ULocalPlayer* UGameInstance::GetLocalPlayerByIndex(int32 Index) const
{
	return LocalPlayers.IsValidIndex(Index) ? LocalPlayers[Index].Get() : nullptr;
}

ULocalPlayer* UGameInstance::GetFirstGamePlayer() const
{
	return GetLocalPlayerByIndex(0);
}

APlayerController* UGameInstance::GetFirstLocalPlayerController(const UWorld* World) const
{
	const UWorld* Target = World ? World : GetWorld();
	if (!Target)
	{
		return nullptr;
	}
	for (const TWeakObjectPtr<APlayerController>& Entry : Target->GetPlayerControllers())
	{
		// The entries are weak, so a controller that has been destroyed shows up as null and is
		// passed over.
		APlayerController* Controller = Entry.Get();
		if (Controller && Controller->IsLocalController())
		{
			return Controller;
		}
	}
	return nullptr;
}

APlayerController* UGameInstance::GetPrimaryPlayerController(bool bRequiresValidUniqueId) const
{
	const ULocalPlayer* First = GetFirstGamePlayer();
	APlayerController* Controller = First ? First->GetPlayerController(GetWorld()) : nullptr;
	if (!Controller)
	{
		return nullptr;
	}
	// When an id is required, a controller that has no player state yet is turned down too.
	if (bRequiresValidUniqueId && !(Controller->PlayerState && Controller->PlayerState->GetUniqueId().IsValid()))
	{
		return nullptr;
	}
	return Controller;
}

ULocalPlayer* UGameInstance::CreateLocalPlayer(FPlatformUserId UserId, FString& OutError, bool bSpawnPlayerController)
{
	// Without a viewport client there is room for a single player, so a second call fails.
	const int32 MaxPlayers = ViewportClient ? ViewportClient->GetMaxSplitscreenPlayers() : 1;
	if (LocalPlayers.Num() >= MaxPlayers)
	{
		OutError = FString::Printf("Maximum number of players (%d) already created. Unable to create more.", MaxPlayers);
		UE_LOG(LogPlayerManagement, Warning, "CreateLocalPlayer: %s", *OutError);
		return nullptr;
	}
	// Only valid ids are checked for duplicates; several players without a platform user may exist
	// side by side.
	if (UserId.IsValid() && FindLocalPlayerFromPlatformUserId(UserId))
	{
		OutError = FString::Printf("A local player already exists for platform user %d.", UserId.GetInternalId());
		UE_LOG(LogPlayerManagement, Warning, "CreateLocalPlayer: %s", *OutError);
		return nullptr;
	}
	ULocalPlayer* NewPlayer = NewObject<ULocalPlayer>(this);
	if (!NewPlayer)
	{
		OutError = "Could not create the local player.";
		return nullptr;
	}
	// Set before AddLocalPlayer, so the id is already in place when PlayerAdded runs.
	NewPlayer->SetControllerId(IPlatformInputDeviceMapper::Get().GetUserIndexForPlatformUser(UserId));
	AddLocalPlayer(NewPlayer, UserId);
	UWorld* World = GetWorld();
	// Before play has begun no controller is spawned here, since UEngine::LoadMap does that for
	// the players it finds.
	if (bSpawnPlayerController && World && World->HasBegunPlay())
	{
		FString SpawnError;
		if (!NewPlayer->SpawnPlayActor(World->URL.ToString(), SpawnError, World))
		{
			// The player is kept and returned even without a controller; OutError stays untouched.
			UE_LOG(LogPlayerManagement, Warning, "CreateLocalPlayer: %s", *SpawnError);
		}
	}
	return NewPlayer;
}

ULocalPlayer* UGameInstance::CreateLocalPlayer(int32 ControllerId, FString& OutError, bool bSpawnPlayerController)
{
	FPlatformUserId UserId;
	FInputDeviceId DeviceId;
	IPlatformInputDeviceMapper::Get().RemapControllerIdToPlatformUserAndDevice(ControllerId, UserId, DeviceId);
	return CreateLocalPlayer(UserId, OutError, bSpawnPlayerController);
}

// Adding the same player twice returns the index it already has and does not call PlayerAdded
// again.
int32 UGameInstance::AddLocalPlayer(ULocalPlayer* NewPlayer, FPlatformUserId UserId)
{
	if (!NewPlayer)
	{
		return INDEX_NONE;
	}
	const int32 Existing = LocalPlayers.IndexOfByKey(NewPlayer);
	if (Existing != INDEX_NONE)
	{
		return Existing;
	}
	const int32 Index = LocalPlayers.Add(TObjectPtr<ULocalPlayer>(NewPlayer));
	NewPlayer->PlayerAdded(ViewportClient.Get(), UserId);
	UE_LOG(LogPlayerManagement, Log, "Added local player %d for platform user %d", Index, UserId.GetInternalId());
	return Index;
}

bool UGameInstance::RemoveLocalPlayer(ULocalPlayer* ExistingPlayer)
{
	if (!ExistingPlayer || !LocalPlayers.Contains(ExistingPlayer))
	{
		return false;
	}
	// Called while the player is still in the list. The removal after it moves later players down
	// by one, so indexes must not be kept across this call.
	ExistingPlayer->PlayerRemoved();
	LocalPlayers.Remove(ExistingPlayer);
	ExistingPlayer->MarkAsGarbage();
	return true;
}

ULocalPlayer* UGameInstance::FindLocalPlayerFromPlatformUserId(FPlatformUserId UserId) const
{
	for (const TObjectPtr<ULocalPlayer>& Player : LocalPlayers)
	{
		if (Player && Player->GetPlatformUserId() == UserId)
		{
			return Player.Get();
		}
	}
	return nullptr;
}

ULocalPlayer* UGameInstance::FindLocalPlayerFromControllerId(int32 ControllerId) const
{
	for (const TObjectPtr<ULocalPlayer>& Player : LocalPlayers)
	{
		if (Player && Player->GetControllerId() == ControllerId)
		{
			return Player.Get();
		}
	}
	return nullptr;
}

void UGameInstance::SetCurrentWorld(UWorld* NewWorld)
{
	CurrentWorld = NewWorld;
}

void UGameInstance::SetGameViewportClient(UGameViewportClient* NewViewportClient)
{
	ViewportClient = NewViewportClient;
}
