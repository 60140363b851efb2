#pragma once

#include "CoreUObject.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "Subsystems/WorldSubsystem.h"
#include "TimerManager.h"

#include <memory>

class AActor;
class AGameModeBase;
class APlayerController;
class UGameInstance;
class ULocalPlayer;
class UNetDriver;

// Walks a world's player controllers in spawn order: `for (auto It = World->GetPlayerControllerIterator(); It; ++It)`.
// Entries are weak: a destroyed controller reads as null.
class FConstPlayerControllerIterator
{
public:
	explicit FConstPlayerControllerIterator(const TArray<TWeakObjectPtr<APlayerController>>& InControllers) : Controllers(&InControllers) {}

	explicit operator bool() const { return Index < Controllers->Num(); }
	FConstPlayerControllerIterator& operator++()
	{
		++Index;
		return *this;
	}
	const TWeakObjectPtr<APlayerController>& operator*() const { return (*Controllers)[Index]; }
	const TWeakObjectPtr<APlayerController>* operator->() const { return &(*Controllers)[Index]; }
	int32 GetIndex() const { return Index; }

private:
	const TArray<TWeakObjectPtr<APlayerController>>* Controllers;
	int32 Index = 0;
};

// One loaded map: its actors, player controllers, game mode (on the server), world subsystems and
// timers. Travelling builds a new world; the old one is cleaned up (actors end play, subsystems
// deinitialise, timers go) and collected.
class UWorld : public UObject
{
	DECLARE_UCLASS(UWorld, UObject)
public:
	UWorld();

	// A new world of that type for the game instance (may be null), its subsystems created and
	// initialised. Play has not begun.
	static UWorld* CreateWorld(EWorldType::Type InWorldType, UGameInstance* InGameInstance, const FURL& InURL, ENetMode InNetMode = NM_Standalone);
	// The live worlds of the current process, in creation order.
	static TArray<UWorld*> GetAllWorlds();
	// The frame driver's step: advances the timers of every live world of the current process.
	static void TickAllTimerManagers(float DeltaSeconds);

	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

	EWorldType::Type WorldType = EWorldType::None;
	// The address the world was loaded from: map name and options.
	FURL URL;

	UGameInstance* GetGameInstance() const;
	template <typename T>
	T* GetGameInstance() const
	{
		return Cast<T>(GetGameInstance());
	}
	FTimerManager& GetTimerManager() const { return *TimerManager; }
	double GetTimeSeconds() const { return TimerManager->GetTimeSeconds(); }

	ENetMode GetNetMode() const { return NetMode; }
	bool IsNetMode(ENetMode Mode) const { return NetMode == Mode; }
	void SetNetMode(ENetMode InNetMode) { NetMode = InNetMode; }
	// The map's short name: "Arena" for "/Game/Maps/Arena".
	FString GetMapName() const;

	template <typename T>
	T* GetSubsystem() const
	{
		return Subsystems.GetSubsystem<T>();
	}
	template <typename T>
	static T* GetSubsystem(const UWorld* World)
	{
		return World ? World->GetSubsystem<T>() : nullptr;
	}
	UWorldSubsystem* GetSubsystemBase(const UClass* SubsystemClass) const;

	// The game mode: only on a server or standalone game.
	AGameModeBase* GetAuthGameMode() const;
	template <typename T>
	T* GetAuthGameMode() const
	{
		return Cast<T>(GetAuthGameMode());
	}

	APlayerController* GetFirstPlayerController() const;
	template <typename T>
	T* GetFirstPlayerController() const
	{
		return Cast<T>(GetFirstPlayerController());
	}
	// The local player of the first local controller; null on a dedicated server.
	ULocalPlayer* GetFirstLocalPlayerFromController() const;
	FConstPlayerControllerIterator GetPlayerControllerIterator() const { return FConstPlayerControllerIterator(PlayerControllers); }
	const TArray<TWeakObjectPtr<APlayerController>>& GetPlayerControllers() const { return PlayerControllers; }
	int32 GetNumPlayerControllers() const;

	// Spawns an actor of Class (T or a subclass; T when null) owned by the world. It begins play at
	// once when the world already has. Null, with an Error line, for an unrelated class or a
	// world being torn down.
	AActor* SpawnActor(UClass* Class, FName Name = NAME_None, AActor* Owner = nullptr);
	template <typename T>
	T* SpawnActor(UClass* Class = nullptr, FName Name = NAME_None, AActor* Owner = nullptr)
	{
		return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), Name, Owner));
	}
	// Spawns without beginning play, so the caller can finish setting the actor up; FinishSpawning
	// then lets it begin play (at once when the world already has).
	template <typename T>
	T* SpawnActorDeferred(UClass* Class = nullptr, AActor* Owner = nullptr)
	{
		return Cast<T>(SpawnActorInternal(Class ? Class : T::StaticClass(), NAME_None, Owner, true));
	}
	void FinishSpawning(AActor* Actor);
	// Ends the actor's play and removes it; false when it is not in this world.
	bool DestroyActor(AActor* Actor);
	const TArray<TObjectPtr<AActor>>& GetActors() const { return Actors; }

	// World subsystems are told first (OnWorldBeginPlay), then the actors begin play.
	void BeginPlay();
	bool HasBegunPlay() const { return bBegunPlay; }
	// Ends play of every actor (newest first), deinitialises the subsystems and drops the timers.
	void CleanupWorld(EEndPlayReason::Type Reason = EEndPlayReason::LevelTransition);
	bool IsTearingDown() const { return bIsTearingDown; }

	// Moves the server (or standalone game) and its players to another map, in the next frame.
	// bAbsolute: the URL stands alone, else it keeps this world's options it does not set. False,
	// with a Warning, on a client and while another server travel is pending.
	bool ServerTravel(const FString& InURL, bool bAbsolute = false, bool bShouldSkipGameNotify = false);
	// The pending server travel, empty when none.
	const FString& GetNextURL() const { return NextURL; }
	ETravelType GetNextTravelType() const { return NextTravelType; }
	bool ShouldSkipGameNotify() const { return bNextShouldSkipGameNotify; }
	void ClearNextURL();

	// The game mode spawned for this world; the engine sets it while loading the map.
	void SetGameMode(AGameModeBase* InGameMode);

	// The world's network: null for a standalone game; a listening driver on a listen server, the
	// connection to the server on a client. The world shuts it down when cleaned up, after its
	// actors ended play.
	UNetDriver* GetNetDriver() const { return NetDriver.Get(); }
	void SetNetDriver(UNetDriver* InNetDriver);

private:
	AActor* SpawnActorInternal(UClass* Class, FName Name, AActor* Owner, bool bDeferBeginPlay);
	void AddPlayerController(APlayerController* Controller);
	void RemovePlayerController(APlayerController* Controller);

	FWorldSubsystemCollection Subsystems;
	std::unique_ptr<FTimerManager> TimerManager;
	TArray<TObjectPtr<AActor>> Actors;
	TArray<TWeakObjectPtr<APlayerController>> PlayerControllers;
	TObjectPtr<AGameModeBase> AuthorityGameMode;
	TObjectPtr<UNetDriver> NetDriver;
	TWeakObjectPtr<UGameInstance> OwningGameInstance;
	FString NextURL;
	ETravelType NextTravelType = TRAVEL_Relative;
	ENetMode NetMode = NM_Standalone;
	bool bNextShouldSkipGameNotify = false;
	bool bBegunPlay = false;
	bool bIsTearingDown = false;
};
