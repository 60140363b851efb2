/*
 * Runs the life of a world: creation, spawning and destroying actors, begin of play, timers, a
 * pending travel request and teardown. CreateWorld registers each world in a per-process list that
 * TickAllTimerManagers walks every time it is called. Spawned actors begin play at once if the
 * world has begun, otherwise when BeginPlay reaches them, and deferred ones wait for
 * FinishSpawning. CleanupWorld is final: its teardown flag blocks further spawns, begins and
 * travels, and the world ends up marked as garbage.
 */
#include "Engine/World.h"

#include "Components/ActorComponent.h"
#include "Engine/GameInstance.h"
#include "EngineLogs.h"
#include "Net/NetDriver.h"
#include "GameFramework/Actor.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"

namespace
{
	// The worlds of one process, for the frame driver's timer step.
	struct FWorldList
	{
		// Weak entries, so being listed does not keep a world alive; readers have to skip the dead
		// ones.
		TArray<TWeakObjectPtr<UWorld>> Worlds;
		bool bNeedsCompaction = false;
	};

	FWorldList& Worlds()
	{
		return FProcessContext::Current().Get<FWorldList>();
	}
}

IMPLEMENT_UCLASS(UWorld, "/Script/Engine", CLASS_None)
{
}

UWorld::UWorld() : TimerManager(std::make_unique<FTimerManager>())
{
}

UWorld* UWorld::CreateWorld(EWorldType::Type InWorldType, UGameInstance* InGameInstance, const FURL& InURL, ENetMode InNetMode)
{
	// A world without a game instance still needs an outer, so it goes into the transient package.
	UObject* Outer = InGameInstance ? static_cast<UObject*>(InGameInstance) : GetTransientPackage();
	UWorld* World = NewObject<UWorld>(Outer);
	if (!World)
	{
		return nullptr;
	}
	World->WorldType = InWorldType;
	World->URL = InURL;
	World->NetMode = InNetMode;
	World->OwningGameInstance = InGameInstance;
	// The world is listed before its subsystems initialize, so their start-up code already finds
	// it in GetAllWorlds.
	Worlds().Worlds.Add(TWeakObjectPtr<UWorld>(World));
	World->Subsystems.Initialize(World);
	UE_LOG(LogWorld, Log, "Created %s world %s for map %s (%s)", LexToString(InWorldType), *World->GetName(), *InURL.Map, LexToString(InNetMode));
	return World;
}

TArray<UWorld*> UWorld::GetAllWorlds()
{
	TArray<UWorld*> Out;
	for (const TWeakObjectPtr<UWorld>& World : Worlds().Worlds)
	{
		if (UWorld* Live = World.Get())
		{
			Out.Add(Live);
		}
	}
	return Out;
}

void UWorld::TickAllTimerManagers(float DeltaSeconds)
{
	FWorldList& List = Worlds();
	// Worlds created by a timer join in the next frame.
	const int32 Count = List.Worlds.Num();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Looked up by index each time, since a timer can create a world and make the array
		// reallocate.
		UWorld* World = List.Worlds[Index].Get();
		if (!World || World->bIsTearingDown)
		{
			List.bNeedsCompaction = true;
			continue;
		}
		World->TimerManager->Tick(DeltaSeconds);
	}
	if (List.bNeedsCompaction)
	{
		// Removal waits until the walk is over, so indices do not shift under it. A world torn
		// down by its own timer is noticed on the next walk.
		List.Worlds.RemoveAll([](const TWeakObjectPtr<UWorld>& World) { return !World.IsValid() || World->bIsTearingDown; });
		List.bNeedsCompaction = false;
	}
}

UGameInstance* UWorld::GetGameInstance() const
{
	return OwningGameInstance.Get();
}

FString UWorld::GetMapName() const
{
	// Keeps what follows the last slash, then cuts at the first dot: "/Game/Maps/Arena.Arena"
	// becomes "Arena.Arena" and then "Arena". A map with neither is returned whole.
	FString Name = URL.Map;
	int32 Slash = INDEX_NONE;
	if (Name.FindLastChar('/', Slash))
	{
		Name = Name.Mid(Slash + 1);
	}
	int32 Dot = INDEX_NONE;
	if (Name.FindChar('.', Dot))
	{
		Name = Name.Left(Dot);
	}
	return Name;
}

UWorldSubsystem* UWorld::GetSubsystemBase(const UClass* SubsystemClass) const
{
	return static_cast<UWorldSubsystem*>(Subsystems.GetSubsystemInternal(SubsystemClass));
}

AGameModeBase* UWorld::GetAuthGameMode() const
{
	return AuthorityGameMode.Get();
}

void UWorld::SetGameMode(AGameModeBase* InGameMode)
{
	AuthorityGameMode = InGameMode;
}

APlayerController* UWorld::GetFirstPlayerController() const
{
	for (const TWeakObjectPtr<APlayerController>& Controller : PlayerControllers)
	{
		if (APlayerController* Live = Controller.Get())
		{
			return Live;
		}
	}
	return nullptr;
}

ULocalPlayer* UWorld::GetFirstLocalPlayerFromController() const
{
	for (const TWeakObjectPtr<APlayerController>& Controller : PlayerControllers)
	{
		APlayerController* Live = Controller.Get();
		// Takes the first local controller and stops there, so the result is null if that
		// controller has no local player, even when a later one does.
		if (Live && Live->IsLocalController())
		{
			return Live->GetLocalPlayer();
		}
	}
	return nullptr;
}

int32 UWorld::GetNumPlayerControllers() const
{
	int32 Count = 0;
	for (const TWeakObjectPtr<APlayerController>& Controller : PlayerControllers)
	{
		// Entries can outlive their controllers, so the array's size could be too high; only live
		// ones count.
		Count += Controller.IsValid() ? 1 : 0;
	}
	return Count;
}

AActor* UWorld::SpawnActor(UClass* Class, FName Name, AActor* Owner)
{
	return SpawnActorInternal(Class, Name, Owner, false);
}

// Shared by immediate and deferred spawning. The actor is fully registered before it can begin
// play, so code in its BeginPlay finds it in the world's lists with its owner set. Failure returns
// null.
AActor* UWorld::SpawnActorInternal(UClass* Class, FName Name, AActor* Owner, bool bDeferBeginPlay)
{
	if (!Class || !Class->IsChildOf(AActor::StaticClass()))
	{
		UE_LOG(LogWorld, Error, "SpawnActor: %s is not an actor class", Class ? *Class->GetName() : "None");
		return nullptr;
	}
	if (bIsTearingDown || IsGarbage())
	{
		UE_LOG(LogWorld, Error, "SpawnActor: world %s is being torn down; %s not spawned", *GetName(), *Class->GetName());
		return nullptr;
	}
	AActor* Actor = NewObject<AActor>(this, Class, Name);
	if (!Actor)
	{
		return nullptr;
	}
	Actor->SetOwner(Owner);
	if (NetMode == NM_Client)
	{
		// Actors a client spawns itself exist only there.
		Actor->SetRemoteRole(ROLE_None);
	}
	Actors.Add(TObjectPtr<AActor>(Actor));
	if (APlayerController* Controller = Cast<APlayerController>(Actor))
	{
		// Controllers are listed even while deferred, so they count as players before
		// FinishSpawning.
		AddPlayerController(Controller);
	}
	// Has to be set before returning: BeginPlay skips actors with this flag, which leaves their
	// start to FinishSpawning.
	Actor->bDeferredSpawn = bDeferBeginPlay;
	if (!bDeferBeginPlay && bBegunPlay)
	{
		Actor->DispatchBeginPlay();
	}
	return Actor;
}

void UWorld::FinishSpawning(AActor* Actor)
{
	// The flag is cleared below, so a second call, or a call for an actor spawned normally, does
	// nothing.
	if (!Actor || !Actor->bDeferredSpawn || Actor->GetWorld() != this)
	{
		return;
	}
	Actor->bDeferredSpawn = false;
	// If the world has not begun yet, clearing the flag is enough, because BeginPlay will then
	// pick the actor up.
	if (bBegunPlay && !bIsTearingDown)
	{
		Actor->DispatchBeginPlay();
	}
}

bool UWorld::DestroyActor(AActor* Actor)
{
	if (!Actor || Actor->GetWorld() != this || Actor->bActorIsBeingDestroyed || !Actors.Contains(Actor))
	{
		return false;
	}
	// Set before the end of play is routed, so an actor that destroys itself from EndPlay gets
	// false instead of recursing.
	Actor->bActorIsBeingDestroyed = true;
	Actor->RouteEndPlay(EEndPlayReason::Destroyed);
	if (APlayerController* Controller = Cast<APlayerController>(Actor))
	{
		RemovePlayerController(Controller);
	}
	if (AuthorityGameMode.Get() == Actor)
	{
		AuthorityGameMode = nullptr;
	}
	// Components are marked only after the end of play, so EndPlay code can still use them.
	for (UActorComponent* Component : Actor->GetComponents())
	{
		Component->MarkAsGarbage();
	}
	Actor->MarkAsGarbage();
	Actors.Remove(Actor);
	return true;
}

void UWorld::AddPlayerController(APlayerController* Controller)
{
	PlayerControllers.Add(TWeakObjectPtr<APlayerController>(Controller));
}

void UWorld::RemovePlayerController(APlayerController* Controller)
{
	// Get(true) also returns objects already marked as garbage, so such a controller still
	// matches. Entries whose object is gone are dropped on the way.
	PlayerControllers.RemoveAll([Controller](const TWeakObjectPtr<APlayerController>& Entry) { return Entry.Get(true) == Controller || !Entry.Get(true); });
}

void UWorld::BeginPlay()
{
	if (bBegunPlay || bIsTearingDown)
	{
		return;
	}
	for (UWorldSubsystem* Subsystem : Subsystems.GetSubsystemArray<UWorldSubsystem>())
	{
		Subsystem->OnWorldBeginPlay(*this);
	}
	// Set after the subsystems ran, so actors they spawn are started by the walk below, and before
	// the walk, so actors spawned during it start at once.
	bBegunPlay = true;
	// Actors spawned by others' BeginPlay begin at once; walk the ones there now.
	const int32 Count = Actors.Num();
	for (int32 Index = 0; Index < Count && Index < Actors.Num(); ++Index)
	{
		AActor* Actor = Actors[Index];
		if (Actor && !Actor->bDeferredSpawn && !Actor->IsActorBeingDestroyed())
		{
			Actor->DispatchBeginPlay();
		}
	}
}

void UWorld::CleanupWorld(EEndPlayReason::Type Reason)
{
	if (bIsTearingDown)
	{
		return;
	}
	// Set first: from here on a nested CleanupWorld returns at once and EndPlay code cannot spawn
	// actors.
	bIsTearingDown = true;
	// Walks backwards, newest first. The range check is needed because one actor's EndPlay can
	// destroy several others and shrink the array.
	for (int32 Index = Actors.Num() - 1; Index >= 0; --Index)
	{
		if (Index < Actors.Num() && Actors[Index])
		{
			Actors[Index]->RouteEndPlay(Reason);
		}
	}
	// After the actors ended play, so what their end of play sent still goes out.
	if (UNetDriver* Driver = NetDriver.Get())
	{
		Driver->Shutdown();
		NetDriver = nullptr;
	}
	// Subsystems go down after the actors, whose EndPlay may still use them. Timers are cleared
	// next, so none stays queued against objects about to be marked.
	Subsystems.Deinitialize();
	TimerManager->ClearAllTimers();
	for (const TObjectPtr<AActor>& Actor : Actors)
	{
		for (UActorComponent* Component : Actor->GetComponents())
		{
			Component->MarkAsGarbage();
		}
		Actor->MarkAsGarbage();
	}
	PlayerControllers.Reset();
	AuthorityGameMode = nullptr;
	Actors.Empty();
	ClearNextURL();
	MarkAsGarbage();
	UE_LOG(LogWorld, Log, "Cleaned up world %s (map %s)", *GetName(), *URL.Map);
}

void UWorld::SetNetDriver(UNetDriver* InNetDriver)
{
	NetDriver = InNetDriver;
}

bool UWorld::ServerTravel(const FString& InURL, bool bAbsolute, bool bShouldSkipGameNotify)
{
	if (NetMode == NM_Client)
	{
		UE_LOG(LogWorld, Warning, "ServerTravel(%s): a client cannot server-travel", *InURL);
		return false;
	}
	if (bIsTearingDown)
	{
		UE_LOG(LogWorld, Warning, "ServerTravel(%s): world %s is being torn down", *InURL, *GetName());
		return false;
	}
	// The first request wins; later ones are refused until ClearNextURL empties NextURL.
	if (!NextURL.IsEmpty())
	{
		UE_LOG(LogWorld, Warning, "ServerTravel(%s): a travel to %s is already pending", *InURL, *NextURL);
		return false;
	}
	if (InURL.TrimStartAndEnd().IsEmpty())
	{
		UE_LOG(LogWorld, Warning, "ServerTravel: empty URL");
		return false;
	}
	// Nothing travels here. The request is only recorded, so the caller's world stays usable after
	// this returns true.
	NextURL = InURL;
	NextTravelType = bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative;
	bNextShouldSkipGameNotify = bShouldSkipGameNotify;
	UE_LOG(LogWorld, Log, "ServerTravel: %s (%s)", *InURL, bAbsolute ? "absolute" : "relative");
	return true;
}

void UWorld::ClearNextURL()
{
	NextURL.Reset();
	NextTravelType = TRAVEL_Relative;
	bNextShouldSkipGameNotify = false;
}
