/*
 * Ties one player on this machine to its game instance, its platform user and its current
 * controller. SpawnPlayActor is the centre: outside a net client it logs in through the world's
 * game mode, passing the id from GetPreferredUniqueNetId, while a client either waits for the
 * server's controller or builds a local copy. PlayerAdded has to store the platform user first,
 * since the id lookup yields an invalid id without it unless one is cached. The controller belongs
 * to one world at a time, so lookups can be filtered by world, and PlayerRemoved destroys it.
 */
#include "Engine/LocalPlayer.h"

#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "Misc/ConfigCacheIni.h"
#include "Online/OnlineServices.h"

IMPLEMENT_UCLASS(ULocalPlayer, "/Script/Engine", CLASS_None)
{
}

ULocalPlayer::ULocalPlayer() = default;

UGameInstance* ULocalPlayer::GetGameInstance() const
{
	// The outer is the only link to the game instance, so a player created under any other outer
	// has neither game instance, world nor index.
	return Cast<UGameInstance>(GetOuter());
}

UWorld* ULocalPlayer::GetWorld() const
{
	const UGameInstance* GameInstance = GetGameInstance();
	return GameInstance ? GameInstance->GetWorld() : nullptr;
}

FUniqueNetIdRepl ULocalPlayer::GetPreferredUniqueNetId() const
{
	// A valid cached id wins over the platform lookup. The lookup does not fill the cache, so
	// without one each call asks the services again.
	if (CachedUniqueNetId.IsValid())
	{
		return CachedUniqueNetId;
	}
	using namespace UE::Online;
	// The platform's services: the type the process's engine configuration names, else whatever the
	// run configures as the platform provider.
	EOnlineServices PlatformServices = EOnlineServices::Platform;
	FString PlatformServicesName;
	if (GConfig->GetString("OnlineServices", "DefaultPlatformService", PlatformServicesName, GEngineIni) && !PlatformServicesName.IsEmpty())
	{
		LexFromString(PlatformServices, *PlatformServicesName);
		// Platform is the starting value, so finding it here means the configured name selected no
		// particular service; the lookup then goes on with the platform default.
		if (PlatformServices == EOnlineServices::Platform)
		{
			UE_LOG(LogEngine, Warning, "DefaultPlatformService=%s names no online services; using the run's platform services", *PlatformServicesName);
		}
	}
	// Services this process never started have signed nobody in; asking would start them.
	if (!PlatformUserId.IsValid() || !IsLoaded(PlatformServices))
	{
		// Every failed step gives an invalid id rather than an error, so a login can still go
		// ahead and callers have to check validity themselves.
		return FUniqueNetIdRepl();
	}
	const TSharedPtr<IOnlineServices> Services = GetServices(PlatformServices);
	const IAuthPtr Auth = Services ? Services->GetAuthInterface() : IAuthPtr();
	if (!Auth)
	{
		return FUniqueNetIdRepl();
	}
	TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> Result = Auth->GetLocalOnlineUserByPlatformUserId({PlatformUserId});
	if (!Result.IsOk() || Result.GetOkValue().AccountInfo->LoginStatus != ELoginStatus::LoggedIn)
	{
		return FUniqueNetIdRepl();
	}
	// The reference points into the account info held by Result, so Result has to stay alive until
	// the id is built.
	const FAccountId& AccountId = Result.GetOkValue().AccountInfo->AccountId;
	return FUniqueNetIdRepl(static_cast<uint8>(AccountId.GetOnlineServicesType()), FOnlineIdRegistryRegistry::Get().ToReplicationData(AccountId));
}

int32 ULocalPlayer::GetLocalPlayerIndex() const
{
	const UGameInstance* GameInstance = GetGameInstance();
	if (!GameInstance)
	{
		return INDEX_NONE;
	}
	const TArray<TObjectPtr<ULocalPlayer>>& Players = GameInstance->GetLocalPlayers();
	for (int32 Index = 0; Index < Players.Num(); ++Index)
	{
		// The index is the position in the game instance's list, so it can change when an earlier
		// player leaves.
		if (Players[Index].Get() == this)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

APlayerController* ULocalPlayer::GetPlayerController(const UWorld* const InWorld) const
{
	APlayerController* Controller = PlayerController.Get();
	// A controller left in another world counts as none, which lets SpawnPlayActor create a fresh
	// one after a map change. A null InWorld accepts any world.
	if (!Controller || (InWorld && Controller->GetWorld() != InWorld))
	{
		return nullptr;
	}
	return Controller;
}

void ULocalPlayer::SetPlayerController(APlayerController* InPlayerController)
{
	PlayerController = InPlayerController;
}

bool ULocalPlayer::SpawnPlayActor(const FString& URL, FString& OutError, UWorld* InWorld)
{
	if (!InWorld || InWorld->IsTearingDown())
	{
		OutError = "SpawnPlayActor: no world to spawn in";
		return false;
	}
	if (GetPlayerController(InWorld))
	{
		// Calling again for the same world is harmless: the existing controller is kept and URL is
		// ignored.
		return true;
	}
	if (InWorld->GetNetMode() != NM_Client)
	{
		AGameModeBase* GameMode = InWorld->GetAuthGameMode();
		if (!GameMode)
		{
			OutError = FString::Printf("SpawnPlayActor: world %s has no game mode", *InWorld->GetName());
			return false;
		}
		// Login writes the reason for a failure into OutError, so the null case below only has to
		// pass the failure on.
		APlayerController* Controller = GameMode->Login(this, URL, GetPreferredUniqueNetId(), OutError);
		if (!Controller)
		{
			return false;
		}
		GameMode->PostLogin(Controller);
		return true;
	}

	// Connected to a server: the server's controller for this player arrives over the connection.
	if (InWorld->GetNetDriver())
	{
		// Success here does not mean a controller exists yet; GetPlayerController can still return
		// null until the server's arrives.
		return true;
	}
	// A client's copy of the controller the server spawned for this player.
	const UEngine* Engine = GEngine;
	// This path reads the classes from the defaults of the engine's game mode class, or of
	// AGameModeBase when none is set, and needs no game mode instance.
	const AGameModeBase* GameModeDefaults = Engine && Engine->DefaultGameModeClass ? Engine->DefaultGameModeClass.GetDefaultObject() : GetDefault<AGameModeBase>();
	UClass* ControllerClass = GameModeDefaults->PlayerControllerClass ? GameModeDefaults->PlayerControllerClass.Get() : APlayerController::StaticClass();
	UClass* StateClass = GameModeDefaults->PlayerStateClass ? GameModeDefaults->PlayerStateClass.Get() : APlayerState::StaticClass();
	APlayerController* Controller = InWorld->SpawnActorDeferred<APlayerController>(ControllerClass);
	if (!Controller)
	{
		OutError = "SpawnPlayActor: could not spawn the player controller";
		return false;
	}
	// The roles mirror the server's view. They must be set after the spawn, because spawning in a
	// client world resets the remote role to ROLE_None.
	Controller->SetRole(ROLE_AutonomousProxy);
	Controller->SetRemoteRole(ROLE_Authority);
	Controller->SetPlayer(this);
	if (APlayerState* State = InWorld->SpawnActorDeferred<APlayerState>(StateClass, Controller))
	{
		State->SetRole(ROLE_SimulatedProxy);
		State->SetRemoteRole(ROLE_Authority);
		Controller->SetPlayerState(State);
		InWorld->FinishSpawning(State);
	}
	// The controller finishes last, so its begin of play already sees the player and the state. A
	// state that failed to spawn is tolerated and the controller goes on without one.
	InWorld->FinishSpawning(Controller);
	return true;
}

void ULocalPlayer::PlayerAdded(UGameViewportClient* InViewportClient, FPlatformUserId InUserId)
{
	PlatformUserId = InUserId;
}

void ULocalPlayer::PlayerRemoved()
{
	if (APlayerController* Controller = PlayerController.Get())
	{
		Controller->Destroy();
	}
	PlayerController.Reset();
}
