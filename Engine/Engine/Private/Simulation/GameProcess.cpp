/*
 * Runs one game as a process of its own inside the host program. The constructor sets up config,
 * command line, network, engine and game instance and loads the first map; TickFrame advances one
 * frame; Shutdown tears it all down. Each of them enters a scope on Context first, so that globals
 * such as GEngine mean this process's own. A null Context marks a process that has been shut down,
 * and the accessors then return null.
 */
#include "Simulation/GameProcess.h"

#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "GameFramework/GameModeBase.h"
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Net/NetDriver.h"
#include "Simulation/SimulatedNetwork.h"
#include "Tickable.h"
#include "UObject/AssetRegistry.h"

namespace
{
	const FString GameMapsSettings("/Script/EngineSettings.GameMapsSettings");

	// A configured class, or Fallback when the setting is absent or names no class of that base.
	UClass* ConfiguredClass(const char* Key, UClass* Base, UClass* Fallback)
	{
		FString Value;
		if (!GConfig->GetString(GameMapsSettings, Key, Value, GEngineIni) || Value.IsEmpty())
		{
			return Fallback;
		}
		UClass* Found = UClass::FindClass(Value);
		if (!Found || !Found->IsChildOf(Base))
		{
			UE_LOG(LogEngine, Warning, "[%s] %s=%s is not a %s class; using %s", *GameMapsSettings, Key, *Value, *Base->GetName(), *Fallback->GetName());
			return Fallback;
		}
		return Found;
	}
}

// Context is built from the member Name, not from the parameter, so Name has to be declared before
// Context in the class.
FGameProcess::FGameProcess(const FGameProcessParams& InParams)
	: Name(InParams.Name.IsEmpty() ? FString("Host") : InParams.Name)
	, Context(std::make_unique<FProcessContext>(Name))
	, bDedicatedServer(InParams.bDedicatedServer)
{
	FProcessScope Scope(*Context);

	if (!InParams.GameFolder.IsEmpty())
	{
		GConfig->LoadGameFolder(InParams.GameFolder);
		// The game's assets: "/Game/A/B.B" loads from <GameFolder>/Content/A/B.asset.
		const FString ContentDirectory = FPaths::Combine(InParams.GameFolder, FString("Content"));
		if (FPaths::DirectoryExists(ContentDirectory))
		{
			FAssetRegistry::Get().SetContentDirectory(ContentDirectory);
		}
	}
	for (const TPair<FString, FString>& Text : InParams.ConfigTexts)
	{
		// Loaded after the folder's config but before the settings are read below, so these texts
		// can still decide the default map and classes.
		GConfig->LoadFromText(Text.Key, Text.Value, Name + " " + Text.Key + " text");
	}
	FCommandLine::Set(*InParams.CommandLine);
	// Set before the map is loaded, so that net code started by the load finds its network and
	// address.
	FSimulatedNetwork::SetCurrent(InParams.Network, InParams.Address);

	UEngine* Engine = NewObject<UEngine>(GetTransientPackage(), UEngine::StaticClass(), FName("GameEngine"));
	UEngine::SetCurrent(Engine);
	Engine->bDedicatedServer = bDedicatedServer;
	FString DefaultMap;
	// A missing or empty setting leaves the engine's own DefaultMap in place.
	if (GConfig->GetString(GameMapsSettings, bDedicatedServer ? "ServerDefaultMap" : "GameDefaultMap", DefaultMap, GEngineIni) && !DefaultMap.IsEmpty())
	{
		Engine->DefaultMap = DefaultMap;
	}
	// The class from the parameters wins, then the configured one, then AGameModeBase.
	Engine->DefaultGameModeClass = InParams.GameModeClass ? InParams.GameModeClass : ConfiguredClass("GlobalDefaultGameMode", AGameModeBase::StaticClass(), AGameModeBase::StaticClass());

	// A class from the parameters counts if it derives from UGameInstance; otherwise the config is
	// asked, and UGameInstance itself is the last resort.
	UClass* InstanceClass = InParams.GameInstanceClass && InParams.GameInstanceClass->IsChildOf(UGameInstance::StaticClass())
		? InParams.GameInstanceClass
		: ConfiguredClass("GameInstanceClass", UGameInstance::StaticClass(), UGameInstance::StaticClass());
	UGameInstance* GameInstance = NewObject<UGameInstance>(Engine, InstanceClass);
	if (!GameInstance)
	{
		UE_LOG(LogEngine, Error, "%s: could not create the game instance of class %s", *Name, *InstanceClass->GetName());
		// The engine stays current without a game instance or a map, and Shutdown still ends it.
		return;
	}
	Engine->SetGameInstance(GameInstance);
	// The server flag and the viewport are in place before Init, so that Init can rely on them.
	GameInstance->SetDedicatedServerInstance(bDedicatedServer);
	if (!bDedicatedServer)
	{
		GameInstance->SetGameViewportClient(NewObject<UGameViewportClient>(GameInstance));
	}
	GameInstance->Init();

	if (!bDedicatedServer && InParams.bCreateFirstLocalPlayer)
	{
		FString Error;
		GameInstance->CreateLocalPlayer(IPlatformInputDeviceMapper::Get().GetPrimaryPlatformUser(), Error, false);
	}

	const FString StartURL = InParams.StartURL.IsEmpty() ? Engine->DefaultMap : InParams.StartURL;
	const FURL URL(nullptr, *StartURL, TRAVEL_Absolute);
	// These describe a bad URL up front: when URL.Valid is false LoadMap is not called, and they
	// are broadcast as they stand.
	ETravelFailure::Type Failure = ETravelFailure::InvalidURL;
	FString Error = FString::Printf("Invalid URL: %s", *StartURL);
	if (!URL.Valid || !Engine->LoadMap(URL, Failure, Error))
	{
		Engine->BroadcastTravelFailure(nullptr, Failure, Error);
	}
	UE_LOG(LogEngine, Log, "Process %s started", *Name);
}

FGameProcess::~FGameProcess()
{
	Shutdown();
}

// May be called more than once: the destructor calls it again after an explicit shutdown, finds
// Context null and returns.
void FGameProcess::Shutdown()
{
	if (!Context)
	{
		return;
	}
	{
		// The inner block closes this scope before Context is destroyed, as the scope refers to
		// it.
		FProcessScope Scope(*Context);
		if (UEngine* Engine = GEngine)
		{
			// The game ends while its engine is still current; after that the engine is marked and
			// unset, so that the collection below can reclaim it.
			Engine->ShutdownGame();
			Engine->MarkAsGarbage();
			UEngine::SetCurrent(nullptr);
		}
		CollectGarbage();
		UE_LOG(LogEngine, Log, "Process %s shut down", *Name);
	}
	Context.reset();
}

UEngine* FGameProcess::GetEngine() const
{
	if (!Context)
	{
		return nullptr;
	}
	FProcessScope Scope(*Context);
	return GEngine;
}

UGameInstance* FGameProcess::GetGameInstance() const
{
	const UEngine* Engine = GetEngine();
	return Engine ? Engine->GetGameInstance() : nullptr;
}

UWorld* FGameProcess::GetWorld() const
{
	const UGameInstance* GameInstance = GetGameInstance();
	return GameInstance ? GameInstance->GetWorld() : nullptr;
}

// Runs the steps in a fixed order: tickers and tickables, game instance timers, world timers,
// incoming packets, the delivery hook, then map travel. Garbage is collected last, when no step
// still holds an object pointer from this frame.
void FGameProcess::TickFrame(float DeltaSeconds)
{
	if (!Context)
	{
		return;
	}
	FProcessScope Scope(*Context);
	++FrameNumber;
	// The engine is looked up again before each step that uses it: a step may end it.
	UEngine* Engine = GEngine;
	if (Engine)
	{
		Engine->BeginFrame();
	}
	FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
	FTickableGameObject::TickObjects(DeltaSeconds);
	Engine = GEngine;
	if (UGameInstance* GameInstance = Engine ? Engine->GetGameInstance() : nullptr)
	{
		GameInstance->GetTimerManager().Tick(DeltaSeconds);
	}
	UWorld::TickAllTimerManagers(DeltaSeconds);
	Engine = GEngine;
	if (UWorld* World = Engine ? Engine->GetGameWorld() : nullptr)
	{
		if (UNetDriver* Driver = World->GetNetDriver())
		{
			Driver->TickDispatch();
		}
	}
	NetworkDelivery.ExecuteIfBound(DeltaSeconds);
	Engine = GEngine;
	if (Engine)
	{
		Engine->TickWorldTravel();
	}
	CollectGarbage();
}
