#pragma once

#include "CoreUObject.h"
#include "Engine/EngineBaseTypes.h"

class AGameModeBase;
class UGameInstance;
class UNetDriver;
class UWorld;

// One kind of net driver the engine may create: its definition name ("GameNetDriver") and the
// driver class to use, with a fallback class.
struct FNetDriverDefinition
{
	DECLARE_USTRUCT(FNetDriverDefinition)

	FNetDriverDefinition() = default;
	FNetDriverDefinition(FName InDefName, FName InDriverClassName, FName InDriverClassNameFallback, int32 InMaxChannelsOverride = -1)
		: DefName(InDefName), DriverClassName(InDriverClassName), DriverClassNameFallback(InDriverClassNameFallback), MaxChannelsOverride(InMaxChannelsOverride)
	{
	}

	FName DefName;
	FName DriverClassName;
	FName DriverClassNameFallback;
	// -1: the driver's own default.
	int32 MaxChannelsOverride = -1;

	friend bool operator==(const FNetDriverDefinition& A, const FNetDriverDefinition& B)
	{
		return A.DefName == B.DefName && A.DriverClassName == B.DriverClassName && A.DriverClassNameFallback == B.DriverClassNameFallback && A.MaxChannelsOverride == B.MaxChannelsOverride;
	}
};

// (the world that tried to travel, what went wrong, a description)
DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnTravelFailure, UWorld*, ETravelFailure::Type, const FString&);
// (the world, its net driver, what went wrong, a description)
DECLARE_MULTICAST_DELEGATE_FourParams(FOnNetworkFailure, UWorld*, UNetDriver*, ENetworkFailure::Type, const FString&);

// The engine object of one process (GEngine): its configuration ("/Script/Engine.Engine" in the
// Engine file), its game instance, and travel. Travel requests (UWorld::ServerTravel,
// APlayerController::ClientTravel) are carried out by TickWorldTravel in the next frame: the map is
// loaded into a new world, or the travel-failure event is raised and the current world stays.
class UEngine : public UObject
{
	DECLARE_UCLASS(UEngine, UObject)
public:
	UEngine();

	// The engine of the current process; null before the process made it and after it went.
	static UEngine* GetCurrent();
	// Makes Engine the current process's engine (the process start-up does this); null clears it.
	static void SetCurrent(UEngine* Engine);

	// Configured; games replace the list before a travel and restore it afterwards.
	TArray<FNetDriverDefinition> NetDriverDefinitions;

	// Raised when a travel fails; the failing world stays current.
	FOnTravelFailure& OnTravelFailure() { return TravelFailureEvent; }
	void BroadcastTravelFailure(UWorld* InWorld, ETravelFailure::Type FailureType, const FString& ErrorString = FString());

	UGameInstance* GetGameInstance() const { return GameInstance.Get(); }
	void SetGameInstance(UGameInstance* InGameInstance);
	// The game instance's world.
	UWorld* GetGameWorld() const;
	// The world Object belongs to; null when it has none.
	UWorld* GetWorldFromContextObject(const UObject* Object) const;

	// The first map, and where a lost connection returns to.
	FString DefaultMap = "/Game/Maps/Entry";
	// The game mode spawned in maps whose URL names none ("?game=<class>").
	TSubclassOf<AGameModeBase> DefaultGameModeClass;
	bool bDedicatedServer = false;

	// Records a client travel of the game world, carried out in the next frame; a later request
	// replaces an earlier one. False, with a Warning, for a world that is not the game world.
	bool SetClientTravel(UWorld* InWorld, const TCHAR* NextURL, ETravelType InTravelType);
	bool HasPendingTravel() const;
	// The frame driver calls BeginFrame first in every frame: travel requested before it is
	// carried out by this frame's TickWorldTravel, travel requested later waits for the next frame.
	// A client travel goes before (and cancels) a server travel.
	void BeginFrame();
	void TickWorldTravel();
	// Loads the map of URL into a new world for the game instance: the old world is cleaned up, the
	// new one gets its subsystems, game mode (on a server), player controllers for the local
	// players, begins play, and FCoreUObjectDelegates::PostLoadMapWithWorld is raised with it. A
	// map whose name starts with "Fail" does not exist. On failure the current world stays,
	// PostLoadMapWithWorld is raised with null, and false is returned with OutFailure and Error
	// set; the caller raises the travel-failure event.
	bool LoadMap(const FURL& URL, ETravelFailure::Type& OutFailure, FString& Error);
	// Test hook: the next travel fails with that type and text instead of loading.
	void FailNextTravel(ETravelFailure::Type FailureType, const FString& ErrorString);

	// Raised when a world's connection fails (on a client: the server is gone or refused it).
	FOnNetworkFailure& OnNetworkFailure() { return NetworkFailureEvent; }
	// The network-failure path: a Warning, the event, then the game instance's online session
	// (UOnlineSession::HandleDisconnect), or HandleDisconnect when it has none.
	void HandleNetworkFailure(UWorld* InWorld, UNetDriver* NetDriver, ENetworkFailure::Type FailureType, const FString& ErrorString);

	// The connection to the server was lost: back to the default map.
	void HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver);

	// Shuts the game down: the game instance's Shutdown, then the world's clean-up.
	void ShutdownGame();

private:
	void Travel(UWorld* FromWorld, const FURL& URL);
	void SpawnPlayerControllers(UWorld* World);

	// Makes the world's net driver the travel asks for: listening ("?listen") or connecting (a
	// host in the URL). False, with OutFailure and Error set, when no driver can be made or the
	// server cannot be reached.
	bool CreateNetDriver(UWorld* World, const FURL& URL, ETravelFailure::Type& OutFailure, FString& Error);
	UClass* FindNetDriverClass(FString& Error) const;

	TObjectPtr<UGameInstance> GameInstance;
	FOnTravelFailure TravelFailureEvent;
	FOnNetworkFailure NetworkFailureEvent;
	FString ClientTravelURL;
	ETravelType ClientTravelType = TRAVEL_Absolute;
	bool bHasPendingClientTravel = false;
	bool bClientTravelArmed = false;
	bool bServerTravelArmed = false;
	bool bFailNextTravel = false;
	ETravelFailure::Type NextFailureType = ETravelFailure::TravelFailure;
	FString NextFailureText;
};

// The engine of the current process.
#define GEngine (UEngine::GetCurrent())
