/*
 * Carries out map travel for a game. A request is only recorded at first; BeginFrame arms it and
 * TickWorldTravel then performs it, so BeginFrame has to run first or the request stays pending.
 * Performing it means building a URL, settling the net driver class and connection, replacing the
 * game instance's world and then bringing up networking, the game mode and the player controllers.
 * Failures are logged and broadcast, and a client that loses its connection can end up with a new
 * travel request to the default map.
 */
#include "Engine/Engine.h"

#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/OnlineSession.h"
#include "Net/NetDriver.h"
#include "Simulation/SimulatedNetwork.h"
#include "UObject/CoreUObjectDelegates.h"

IMPLEMENT_USTRUCT(FNetDriverDefinition, "/Script/Engine")
{
	Builder.Property("DefName", &FNetDriverDefinition::DefName);
	Builder.Property("DriverClassName", &FNetDriverDefinition::DriverClassName);
	Builder.Property("DriverClassNameFallback", &FNetDriverDefinition::DriverClassNameFallback);
	Builder.Property("MaxChannelsOverride", &FNetDriverDefinition::MaxChannelsOverride);
}

IMPLEMENT_UCLASS(UEngine, "/Script/Engine", CLASS_Config)
{
	Builder.Config("Engine");
	Builder.Property("NetDriverDefinitions", &UEngine::NetDriverDefinitions, CPF_Config);
}

namespace
{
	// The process's engine object; going with the process's globals lets it go.
	struct FEngineGlobal
	{
		TObjectPtr<UEngine> Engine;
	};

	// Cuts up to the last slash, then from the first dot: "/Game/Maps/Arena.Arena" becomes
	// "Arena.Arena" and then "Arena". A path that ends in a slash gives an empty name, which
	// LoadMap treats as a failed load.
	FString ShortMapName(const FString& MapPath)
	{
		FString Name = MapPath;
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
}

UEngine::UEngine() = default;

UEngine* UEngine::GetCurrent()
{
	FEngineGlobal* Global = FProcessContext::Current().Find<FEngineGlobal>();
	return Global ? Global->Engine.Get() : nullptr;
}

void UEngine::SetCurrent(UEngine* Engine)
{
	// With nothing stored there is nothing to clear, so a null engine stops here and does not go
	// through Get.
	if (!Engine && !FProcessContext::Current().Find<FEngineGlobal>())
	{
		return;
	}
	FProcessContext::Current().Get<FEngineGlobal>().Engine = Engine;
}

void UEngine::BroadcastTravelFailure(UWorld* InWorld, ETravelFailure::Type FailureType, const FString& ErrorString)
{
	UE_LOG(LogEngine, Warning, "Travel failure: %s, %s", ETravelFailure::ToString(FailureType), *ErrorString);
	TravelFailureEvent.Broadcast(InWorld, FailureType, ErrorString);
}

void UEngine::SetGameInstance(UGameInstance* InGameInstance)
{
	GameInstance = InGameInstance;
}

UWorld* UEngine::GetGameWorld() const
{
	return GameInstance ? GameInstance->GetWorld() : nullptr;
}

UWorld* UEngine::GetWorldFromContextObject(const UObject* Object) const
{
	return Object ? Object->GetWorld() : nullptr;
}

bool UEngine::SetClientTravel(UWorld* InWorld, const TCHAR* NextURL, ETravelType InTravelType)
{
	// With no game world this refuses every request, since a non-null world cannot match a null
	// one.
	if (!InWorld || InWorld != GetGameWorld())
	{
		UE_LOG(LogEngine, Warning, "SetClientTravel(%s): %s is not the game world", NextURL, InWorld ? *InWorld->GetName() : "None");
		return false;
	}
	ClientTravelURL = NextURL;
	ClientTravelType = InTravelType;
	bHasPendingClientTravel = true;
	// Disarming matters when this request replaces one that was already armed: the new one also
	// waits for the next BeginFrame.
	bClientTravelArmed = false;
	UE_LOG(LogEngine, Log, "ClientTravel: %s", NextURL);
	return true;
}

// Counts requests whether armed or not, so it is already true in the frame in which the travel was
// asked for.
bool UEngine::HasPendingTravel() const
{
	const UWorld* World = GetGameWorld();
	return bHasPendingClientTravel || (World && !World->GetNextURL().IsEmpty());
}

// Takes a snapshot of which requests exist now. A first request made later in the frame finds its
// flag still false, so TickWorldTravel leaves it for the next frame and the current world can
// finish this one.
void UEngine::BeginFrame()
{
	bClientTravelArmed = bHasPendingClientTravel;
	const UWorld* World = GetGameWorld();
	bServerTravelArmed = World && !World->GetNextURL().IsEmpty();
}

void UEngine::TickWorldTravel()
{
	UWorld* World = GetGameWorld();
	// Both flags are needed: ShutdownGame drops only the pending flag and leaves the armed one as
	// it was.
	if (bClientTravelArmed && bHasPendingClientTravel)
	{
		// The request is copied and cleared before travelling, because listeners called during the
		// load may ask for another travel, and clearing afterwards would wipe out theirs.
		const FString Text = ClientTravelURL;
		const ETravelType Type = ClientTravelType;
		bHasPendingClientTravel = false;
		bClientTravelArmed = false;
		bServerTravelArmed = false;
		ClientTravelURL.Reset();
		if (World)
		{
			// Client travel wins over a server travel waiting at the same time; the latter is
			// dropped, not postponed.
			World->ClearNextURL();
		}
		// The current world's URL is the base the new text is resolved against; without a world
		// there is no base.
		Travel(World, FURL(World ? &World->URL : nullptr, *Text, Type));
		return;
	}
	// The next URL is looked at again because it may have been emptied since BeginFrame.
	if (bServerTravelArmed && World && !World->GetNextURL().IsEmpty())
	{
		bServerTravelArmed = false;
		const FString Text = World->GetNextURL();
		const ETravelType Type = World->GetNextTravelType();
		World->ClearNextURL();
		Travel(World, FURL(&World->URL, *Text, Type));
	}
}

void UEngine::Travel(UWorld* FromWorld, const FURL& URL)
{
	if (!URL.Valid)
	{
		BroadcastTravelFailure(FromWorld, ETravelFailure::InvalidURL, FString::Printf("Invalid URL: %s", *URL.ToString()));
		return;
	}
	// Only a starting value: each failing path in LoadMap sets its own type and text.
	ETravelFailure::Type Failure = ETravelFailure::TravelFailure;
	FString Error;
	if (!LoadMap(URL, Failure, Error))
	{
		BroadcastTravelFailure(FromWorld, Failure, Error);
	}
}

// Holds for one load only. LoadMap uses it up after the PreLoadMap broadcast, so a travel that
// fails earlier, say for want of a connection, leaves it set for the next one.
void UEngine::FailNextTravel(ETravelFailure::Type FailureType, const FString& ErrorString)
{
	bFailNextTravel = true;
	NextFailureType = FailureType;
	NextFailureText = ErrorString;
}

// Until the old world is cleaned up, a failure returns with that world still current. After that
// point a failure leaves the game instance with no world at all.
bool UEngine::LoadMap(const FURL& URL, ETravelFailure::Type& OutFailure, FString& Error)
{
	UGameInstance* Instance = GameInstance.Get();
	if (!Instance)
	{
		OutFailure = ETravelFailure::LoadMapFailure;
		Error = "No game instance to load a map for";
		return false;
	}
	// The net driver and the connection come first: a travel that cannot get them leaves the
	// current world in place.
	const bool bConnecting = !URL.Host.IsEmpty();
	// A URL with a host makes this a connecting client, which does not listen even if the option
	// is there. Without a host, a dedicated server listens with or without the option.
	const bool bListening = !bConnecting && (bDedicatedServer || URL.HasOption("listen"));
	UClass* DriverClass = nullptr;
	if (bConnecting || bListening)
	{
		DriverClass = FindNetDriverClass(Error);
		if (!DriverClass)
		{
			OutFailure = ETravelFailure::PendingNetGameCreateFailure;
			return false;
		}
	}
	FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent();
	// Zero stands for no connection, both here and as the result of a failed Connect.
	uint32 ConnectionId = 0;
	FString ServerAddress;
	FString ServerMap;
	if (bConnecting)
	{
		ServerAddress = FString::Printf("%s:%d", *URL.Host, URL.Port);
		ConnectionId = Network ? Network->Connect(ServerAddress, FProcessContext::Current().GetName()) : 0;
		if (ConnectionId == 0)
		{
			OutFailure = ETravelFailure::PendingNetGameCreateFailure;
			Error = FString::Printf("Could not connect to %s: no server answers there", *ServerAddress);
			return false;
		}
		// A nonzero id proves that Network is set, as the id stays zero without it.
		ServerMap = Network->FindConnection(ConnectionId)->ServerMap;
	}
	// Releases the connection when the map does not load after all.
	auto AbandonConnection = [Network, ConnectionId]()
	{
		// Without a connection this does nothing, so the failure paths below can call it for
		// standalone and listening loads too.
		if (ConnectionId != 0)
		{
			Network->Close(ConnectionId);
			Network->Release(ConnectionId, false);
		}
	};

	// A client loads the map the server has.
	const FString MapPath = bConnecting ? ServerMap : URL.Map;
	if (MapPath.IsEmpty())
	{
		AbandonConnection();
		OutFailure = ETravelFailure::NoLevel;
		Error = FString::Printf("No map to load in URL '%s'", *URL.ToString());
		return false;
	}
	// Sent before the failure check, so a load that is made to fail still gives listeners a start
	// and an end.
	FCoreUObjectDelegates::PreLoadMap->Broadcast(MapPath);
	const FString MapName = ShortMapName(MapPath);
	// The name test ignores case and looks at the short name only: "/Game/Maps/failover" fails,
	// while "/Game/Fail/Arena" loads.
	if (bFailNextTravel || MapName.IsEmpty() || MapName.StartsWith("Fail", ESearchCase::IgnoreCase))
	{
		OutFailure = bFailNextTravel ? NextFailureType : ETravelFailure::LoadMapFailure;
		Error = bFailNextTravel ? NextFailureText : FString::Printf("Failed to load map '%s'", *MapPath);
		bFailNextTravel = false;
		AbandonConnection();
		// Listeners waiting for the load hear that it ended without a world.
		FCoreUObjectDelegates::PostLoadMapWithWorld->Broadcast(nullptr);
		return false;
	}

	// The first match decides. Without the dedicated flag, a host gives NM_Client, no host but
	// "listen" gives NM_ListenServer, and neither gives NM_Standalone.
	const ENetMode NetMode = bDedicatedServer ? NM_DedicatedServer : (bConnecting ? NM_Client : (bListening ? NM_ListenServer : NM_Standalone));

	if (UWorld* OldWorld = Instance->GetWorld())
	{
		// A listen server that listens again takes its clients along.
		UNetDriver* OldDriver = OldWorld->GetNetDriver();
		if (bListening && OldDriver && OldDriver->IsServer())
		{
			// Has to come before the cleanup, while the old world still has its driver to reach
			// the clients with.
			OldDriver->NotifyServerTravel();
		}
		OldWorld->CleanupWorld(EEndPlayReason::LevelTransition);
	}
	FURL WorldURL = URL;
	// For a client the requested URL need not name the server's map, so the world's URL gets the
	// map that is really loaded.
	WorldURL.Map = MapPath;
	UWorld* NewWorld = UWorld::CreateWorld(EWorldType::Game, Instance, WorldURL, NetMode);
	// Set before the null check, so that the instance stops pointing at the cleaned-up world even
	// when creation failed.
	Instance->SetCurrentWorld(NewWorld);
	if (!NewWorld)
	{
		AbandonConnection();
		OutFailure = ETravelFailure::LoadMapFailure;
		Error = FString::Printf("Could not create the world for '%s'", *MapPath);
		return false;
	}
	if (DriverClass)
	{
		UNetDriver* Driver = NewObject<UNetDriver>(NewWorld, DriverClass);
		if (bConnecting)
		{
			// A connecting driver is attached before InitConnect, whereas a listening one is
			// attached only once InitListen has succeeded.
			NewWorld->SetNetDriver(Driver);
			Driver->InitConnect(NewWorld, ConnectionId, ServerAddress, URL.OptionsToString());
		}
		else if (Network && Driver->InitListen(NewWorld, FString::Printf("%s:%d", *FSimulatedNetwork::GetCurrentAddress(), URL.Port)))
		{
			NewWorld->SetNetDriver(Driver);
		}
		else if (Network)
		{
			// A failed listen does not fail the load. It is reported, and the map goes on without
			// a net driver.
			HandleNetworkFailure(NewWorld, Driver, ENetworkFailure::NetDriverListenFailure, FString::Printf("Could not listen at %s:%d", *FSimulatedNetwork::GetCurrentAddress(), URL.Port));
		}
	}

	// Clients get no game mode of their own; it exists only where the game is run.
	if (NetMode != NM_Client)
	{
		UClass* GameModeClass = DefaultGameModeClass ? DefaultGameModeClass.Get() : AGameModeBase::StaticClass();
		if (const TCHAR* Named = URL.GetOption("game=", nullptr))
		{
			UClass* Found = UClass::FindClass(FString(Named));
			// A class that exists but is not a game mode is turned down like an unknown one, and
			// the default stays.
			if (Found && Found->IsChildOf(AGameModeBase::StaticClass()))
			{
				GameModeClass = Found;
			}
			else
			{
				UE_LOG(LogEngine, Warning, "LoadMap: game mode class '%s' not found; using %s", Named, *GameModeClass->GetName());
			}
		}
		if (AGameModeBase* GameMode = NewWorld->SpawnActor<AGameModeBase>(GameModeClass))
		{
			NewWorld->SetGameMode(GameMode);
			FString InitError;
			GameMode->InitGame(MapName, URL.OptionsToString(), InitError);
			if (!InitError.IsEmpty())
			{
				// An InitGame error is only logged; the load carries on with this game mode.
				UE_LOG(LogEngine, Warning, "LoadMap: %s", *InitError);
			}
		}
	}
	// Players added before play begins get no controller from UGameInstance::CreateLocalPlayer, so
	// this call provides it. It comes after InitGame, so the game mode is set up by then.
	SpawnPlayerControllers(NewWorld);
	NewWorld->BeginPlay();
	UE_LOG(LogEngine, Log, "Loaded map %s (%s)", *WorldURL.ToString(), LexToString(NetMode));
	FCoreUObjectDelegates::PostLoadMapWithWorld->Broadcast(NewWorld);
	return true;
}

// Relies on GameInstance being set, which LoadMap has checked. A player who gets no controller is
// logged and does not hold up the others.
void UEngine::SpawnPlayerControllers(UWorld* World)
{
	const FString Options = World->URL.ToString();
	for (ULocalPlayer* Player : GameInstance->GetLocalPlayers())
	{
		FString Error;
		if (Player && !Player->SpawnPlayActor(Options, Error, World))
		{
			UE_LOG(LogEngine, Warning, "LoadMap: no controller for local player %d: %s", Player->GetLocalPlayerIndex(), *Error);
		}
	}
}

// With no definitions at all the built-in UIpNetDriver is used, but a list that lacks
// GameNetDriver is an error. Within a definition the main class is tried first, then the fallback.
UClass* UEngine::FindNetDriverClass(FString& Error) const
{
	if (NetDriverDefinitions.IsEmpty())
	{
		return UIpNetDriver::StaticClass();
	}
	const FNetDriverDefinition* Definition = nullptr;
	for (const FNetDriverDefinition& Candidate : NetDriverDefinitions)
	{
		if (Candidate.DefName == NAME_GameNetDriver)
		{
			Definition = &Candidate;
			// The first matching definition wins; later duplicates are ignored.
			break;
		}
	}
	if (!Definition)
	{
		Error = "No net driver definition named GameNetDriver";
		return nullptr;
	}
	auto Resolve = [](FName ClassName) -> UClass*
	{
		if (ClassName.IsNone())
		{
			return nullptr;
		}
		const FString Path = ClassName.ToString();
		UClass* Found = UClass::FindClass(Path);
		int32 Dot = INDEX_NONE;
		// For "/Script/Some.OtherDriver" the second lookup asks for "OtherDriver".
		if (!Found && Path.FindLastChar('.', Dot))
		{
			// The simulated drivers stand for the same-named drivers of any package.
			Found = UClass::FindClass(Path.Mid(Dot + 1));
		}
		// A class of the wrong kind or one that cannot be instantiated counts as not found, so the
		// fallback still gets its turn.
		return Found && Found->IsChildOf(UNetDriver::StaticClass()) && Found->CanBeInstantiated() ? Found : nullptr;
	};
	if (UClass* Found = Resolve(Definition->DriverClassName))
	{
		return Found;
	}
	if (UClass* Found = Resolve(Definition->DriverClassNameFallback))
	{
		return Found;
	}
	Error = FString::Printf("Unknown net driver class '%s' (fallback '%s')", *Definition->DriverClassName.ToString(), *Definition->DriverClassNameFallback.ToString());
	return nullptr;
}

// Listeners hear of every failure, whatever the world. Only a client in the current game world
// goes on to the disconnect handling.
void UEngine::HandleNetworkFailure(UWorld* InWorld, UNetDriver* NetDriver, ENetworkFailure::Type FailureType, const FString& ErrorString)
{
	UE_LOG(LogNet, Warning, "Network failure: %s, %s", ENetworkFailure::ToString(FailureType), *ErrorString);
	NetworkFailureEvent.Broadcast(InWorld, NetDriver, FailureType, ErrorString);
	// Only a client loses its game by losing its connection.
	if (!InWorld || InWorld != GetGameWorld() || !InWorld->IsNetMode(NM_Client))
	{
		return;
	}
	// An online session takes over the disconnect completely; the engine's own handling runs only
	// when there is none.
	if (UOnlineSession* Session = GameInstance ? GameInstance->GetOnlineSession() : nullptr)
	{
		Session->HandleDisconnect(InWorld, NetDriver);
	}
	else
	{
		HandleDisconnect(InWorld, NetDriver);
	}
}

void UEngine::HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver)
{
	if (!InWorld || InWorld != GetGameWorld())
	{
		return;
	}
	// Only requests the travel, so the world survives until a later TickWorldTravel. A default map
	// "/Game/Entry" gives "/Game/Entry?closed".
	SetClientTravel(InWorld, *(DefaultMap + "?closed"), TRAVEL_Absolute);
}

void UEngine::ShutdownGame()
{
	UGameInstance* Instance = GameInstance.Get();
	if (!Instance)
	{
		return;
	}
	// The instance shuts down while its world is still there, so players and subsystems can still
	// reach it as they are taken down.
	Instance->Shutdown();
	if (UWorld* World = Instance->GetWorld())
	{
		World->CleanupWorld(EEndPlayReason::Quit);
	}
	Instance->SetCurrentWorld(nullptr);
	Instance->SetGameViewportClient(nullptr);
	Instance->MarkAsGarbage();
	GameInstance = nullptr;
	// Otherwise HasPendingTravel would keep reporting a travel for a game that has ended.
	bHasPendingClientTravel = false;
}
