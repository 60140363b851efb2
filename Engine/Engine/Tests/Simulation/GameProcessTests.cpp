/*
 * Checks how simulated game processes start, stay apart, travel between maps and shut down within
 * one test executable. Globals such as GEngine, the command line and the console manager answer
 * for the process whose FProcessScope is open, so the tests open a scope before touching them. The
 * lifecycle test plants probe classes that write to the shared Events() list, each line prefixed
 * with its process name, and compares that list in order. The probe subsystems exist only while
 * the "ProcessLifecycle" scenario is active, which keeps their lines out of the other tests.
 */
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/PlayerController.h"
#include "HAL/IConsoleManager.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreDelegates.h"
#include "Misc/ConfigCacheIni.h"
#include "Simulation/Simulation.h"
#include "UObject/CoreUObjectDelegates.h"

#include <gtest/gtest.h>

using namespace EngineTest;

namespace
{
	// The leading "+" appends to an array setting, so the engine ends up with two driver
	// definitions in this order. ClientIni has no such section, and the client's array is expected
	// to stay empty.
	const char* HostIni = R"(
[/Script/Engine.Engine]
+NetDriverDefinitions=(DefName="GameNetDriver",DriverClassName="/Script/SimNet.SimNetDriver",DriverClassNameFallback="/Script/SimNet.SimNetDriver")
+NetDriverDefinitions=(DefName="BeaconNetDriver",DriverClassName="/Script/SimNet.BeaconDriver",DriverClassNameFallback="/Script/SimNet.BeaconDriver")
[/Script/EngineSettings.GameMapsSettings]
GameDefaultMap=/Game/Maps/Lobby
)";
	const char* ClientIni = R"(
[/Script/EngineSettings.GameMapsSettings]
GameDefaultMap=/Game/Maps/Menu
)";
}

TEST(FGameProcess, StartsWithEngineGameInstanceLocalPlayerAndWorld)
{
	FSimulation Simulation;
	FGameProcess& Host = Simulation.AddProcess(Params("Host", HostIni));
	FProcessScope Scope(Host.GetContext());

	ASSERT_NE(GEngine, nullptr);
	UGameInstance* Instance = GEngine->GetGameInstance();
	ASSERT_NE(Instance, nullptr);
	EXPECT_TRUE(Instance->IsInitialized());
	EXPECT_EQ(Instance->GetEngine(), GEngine);
	ASSERT_NE(Instance->GetGameViewportClient(), nullptr);
	ASSERT_EQ(Instance->GetNumLocalPlayers(), 1);

	UWorld* World = Host.GetWorld();
	ASSERT_NE(World, nullptr);
	EXPECT_EQ(World->WorldType, EWorldType::Game);
	EXPECT_EQ(World->GetMapName(), "Lobby");
	EXPECT_EQ(World->GetNetMode(), NM_Standalone);
	// No Tick has run yet: AddProcess itself must load the default map, log the local player in
	// and begin play before it returns.
	EXPECT_TRUE(World->HasBegunPlay());
	EXPECT_EQ(World->GetGameInstance(), Instance);
	ASSERT_NE(World->GetAuthGameMode(), nullptr);
	EXPECT_NE(World->GetAuthGameMode()->GameSession.Get(), nullptr);

	APlayerController* Controller = World->GetFirstPlayerController();
	ASSERT_NE(Controller, nullptr);
	EXPECT_TRUE(Controller->IsLocalController());
	EXPECT_TRUE(Controller->HasAuthority());
	// The next checks walk the links between controller, local player, game instance and world
	// from both ends, so a link set on one side only is caught.
	EXPECT_EQ(Controller->GetLocalPlayer(), Instance->GetFirstGamePlayer());
	EXPECT_EQ(Instance->GetFirstGamePlayer()->GetPlayerController(World), Controller);
	EXPECT_EQ(Instance->GetFirstLocalPlayerController(), Controller);
	EXPECT_EQ(World->GetFirstLocalPlayerFromController(), Instance->GetFirstGamePlayer());
	EXPECT_EQ(Controller->GetGameInstance(), Instance);
	EXPECT_NE(Controller->PlayerState.Get(), nullptr);
}

TEST(FGameProcess, ProcessesSideBySideKeepTheirOwnGlobals)
{
	FSimulation Simulation;
	// An empty name asks the simulation to choose one: the first process becomes Host and the
	// second Client1.
	FGameProcess& Host = Simulation.AddProcess(Params("", HostIni));
	FGameProcessParams ClientParams = Params("", ClientIni);
	ClientParams.CommandLine = "-ClientOnly";
	FGameProcess& Client = Simulation.AddProcess(ClientParams);
	EXPECT_EQ(Host.GetName(), "Host");
	EXPECT_EQ(Client.GetName(), "Client1");
	EXPECT_EQ(Simulation.FindProcess("Client1"), &Client);

	UEngine* HostEngine = Host.GetEngine();
	UEngine* ClientEngine = Client.GetEngine();
	ASSERT_NE(HostEngine, nullptr);
	ASSERT_NE(ClientEngine, nullptr);
	EXPECT_NE(HostEngine, ClientEngine);
	{
		FProcessScope Scope(Host.GetContext());
		EXPECT_EQ(GEngine, HostEngine);
		const TArray<FNetDriverDefinition> Expected{
			FNetDriverDefinition(FName("GameNetDriver"), FName("/Script/SimNet.SimNetDriver"), FName("/Script/SimNet.SimNetDriver")),
			FNetDriverDefinition(FName("BeaconNetDriver"), FName("/Script/SimNet.BeaconDriver"), FName("/Script/SimNet.BeaconDriver")),
		};
		EXPECT_EQ(GEngine->NetDriverDefinitions, Expected);
		EXPECT_EQ(Host.GetWorld()->GetMapName(), "Lobby");
		EXPECT_STREQ(FCommandLine::Get(), "");
		// Registered while the host's scope is open. The same lookup under the client's scope must
		// return null, which shows that the two do not share a console registry.
		IConsoleManager::Get().RegisterConsoleVariable("test.HostOnly", 1, "Registered on the host only");
	}
	{
		FProcessScope Scope(Client.GetContext());
		EXPECT_EQ(GEngine, ClientEngine);
		EXPECT_TRUE(GEngine->NetDriverDefinitions.IsEmpty());
		EXPECT_EQ(Client.GetWorld()->GetMapName(), "Menu");
		EXPECT_STREQ(FCommandLine::Get(), "-ClientOnly");
		EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable("test.HostOnly"), nullptr);
		// Objects are per process too.
		EXPECT_EQ(GetObjectsOfClass<UWorld>().Num(), 1);
		EXPECT_EQ(GetObjectsOfClass<UWorld>()[0], Client.GetWorld());
	}
	// With both scopes closed the current context falls back to "Default", which has no engine.
	EXPECT_EQ(FProcessContext::Current().GetName(), "Default");
	EXPECT_EQ(GEngine, nullptr) << "outside every process there is no engine";
}

TEST(FGameProcess, ShutdownEndsPlayThenDropsEveryObject)
{
	FSimulation Simulation;
	FGameProcess& Host = Simulation.AddProcess(Params("Host"));
	FProcessContext* Context = &Host.GetContext();
	// Weak pointers do not keep their objects alive, so they can show after Shutdown that the
	// world and the game instance are really gone.
	TWeakObjectPtr<UWorld> World;
	TWeakObjectPtr<UGameInstance> Instance;
	{
		FProcessScope Scope(*Context);
		World = Host.GetWorld();
		Instance = Host.GetGameInstance();
		EXPECT_GT(GetNumLiveObjects(), 5);
	}
	Host.Shutdown();
	EXPECT_FALSE(Host.IsRunning());
	EXPECT_EQ(Host.GetEngine(), nullptr);
	EXPECT_FALSE(World.IsValid());
	EXPECT_FALSE(Instance.IsValid());
	// Shutting down does not unregister the process: it is still found by name here, and only
	// removal brings the count to 0.
	EXPECT_TRUE(Simulation.RemoveProcess("Host"));
	EXPECT_EQ(Simulation.GetNumProcesses(), 0);
}

TEST(FGameProcess, DedicatedServerHasNoViewportNorLocalPlayers)
{
	FSimulation Simulation;
	FGameProcessParams ServerParams = Params("Server");
	// Has to be set before AddProcess, because the viewport and the local players are decided
	// during start-up.
	ServerParams.bDedicatedServer = true;
	FGameProcess& Server = Simulation.AddProcess(ServerParams);
	FProcessScope Scope(Server.GetContext());
	UGameInstance* Instance = Server.GetGameInstance();
	EXPECT_TRUE(Instance->IsDedicatedServerInstance());
	EXPECT_EQ(Instance->GetGameViewportClient(), nullptr);
	EXPECT_EQ(Instance->GetNumLocalPlayers(), 0);
	EXPECT_EQ(Server.GetWorld()->GetNetMode(), NM_DedicatedServer);
	EXPECT_EQ(Server.GetWorld()->GetFirstPlayerController(), nullptr);
	EXPECT_EQ(Server.GetWorld()->GetFirstLocalPlayerFromController(), nullptr);
	// A dedicated server has no player of its own but is still the authority, so it needs a game
	// mode.
	EXPECT_NE(Server.GetWorld()->GetAuthGameMode(), nullptr);
}

// Binds what a game's subsystems bind in Initialize and reports its shutdown.
class UProcessProbeSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UProcessProbeSubsystem, UGameInstanceSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return IsScenario("ProcessLifecycle"); }
	void Initialize(FSubsystemCollectionBase& Collection) override
	{
		GEngine->OnTravelFailure().AddUObject(this, &UProcessProbeSubsystem::HandleTravelFailure);
		FCoreUObjectDelegates::PostLoadMapWithWorld->AddUObject(this, &UProcessProbeSubsystem::HandlePostLoadMap);
		FCoreDelegates::ApplicationHasReactivatedDelegate->AddUFunction(this, FName("HandleReactivated"));
		// The first line expected is "Initialize (world absent)": the game instance sets up its
		// subsystems before any map is loaded.
		Record(FString::Printf("Initialize (world %s)", GetGameInstance()->GetWorld() ? "present" : "absent"));
	}
	void Deinitialize() override
	{
		Record(FString::Printf("Deinitialize (engine %s)", GEngine ? "present" : "absent"));
		// The travel failure event belongs to the engine object, so it can be unbound only while
		// there is one; the map delegate is reached without it.
		if (GEngine)
		{
			GEngine->OnTravelFailure().RemoveAll(this);
		}
		FCoreUObjectDelegates::PostLoadMapWithWorld->RemoveAll(this);
	}
	void HandleTravelFailure(UWorld* World, ETravelFailure::Type Type, const FString& Error) { Record(FString("Travel failure ") + ETravelFailure::ToString(Type)); }
	// A failed load broadcasts a null world, which is recorded as "PostLoadMap None".
	void HandlePostLoadMap(UWorld* World) { Record("PostLoadMap " + (World ? World->GetMapName() : FString("None"))); }
	void HandleReactivated() { Record("Reactivated"); }
};
IMPLEMENT_UCLASS(UProcessProbeSubsystem, "/Script/EngineTests", CLASS_None)
{
	// AddUFunction binds by name, so the handler must be registered under the same string as the
	// one given in Initialize.
	Builder.Function("HandleReactivated", &UProcessProbeSubsystem::HandleReactivated);
}

class UProcessProbeWorldSubsystem : public UWorldSubsystem
{
	DECLARE_UCLASS(UProcessProbeWorldSubsystem, UWorldSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return IsScenario("ProcessLifecycle"); }
	void OnWorldBeginPlay(UWorld& InWorld) override { Record("OnWorldBeginPlay " + InWorld.GetMapName()); }
	void Deinitialize() override { Record("World subsystem Deinitialize " + GetWorld()->GetMapName()); }
};
IMPLEMENT_UCLASS(UProcessProbeWorldSubsystem, "/Script/EngineTests", CLASS_None)
{
}

class AProcessProbeController : public APlayerController
{
	DECLARE_UCLASS(AProcessProbeController, APlayerController)
protected:
	void BeginPlay() override
	{
		Super::BeginPlay();
		Record(FString::Printf("Controller BeginPlay (local %d)", IsLocalController() ? 1 : 0));
	}
	void EndPlay(const EEndPlayReason::Type Reason) override
	{
		Super::EndPlay(Reason);
		// The reason is recorded as its number: the lifecycle test expects 1 when travel replaces
		// the world and 0 when the process is removed.
		Record(FString::Printf("Controller EndPlay %d", static_cast<int32>(Reason)));
	}
};
IMPLEMENT_UCLASS(AProcessProbeController, "/Script/EngineTests", CLASS_None)
{
}

class AProcessProbeGameMode : public AGameModeBase
{
	DECLARE_UCLASS(AProcessProbeGameMode, AGameModeBase)
public:
	// The host's ini selects this game mode through GlobalDefaultGameMode, and this line in turn
	// makes its players use the probe controller.
	AProcessProbeGameMode() { PlayerControllerClass = AProcessProbeController::StaticClass(); }
};
IMPLEMENT_UCLASS(AProcessProbeGameMode, "/Script/EngineTests", CLASS_None)
{
}

class UProbeGameInstance : public UGameInstance
{
	DECLARE_UCLASS(UProbeGameInstance, UGameInstance)
};
IMPLEMENT_UCLASS(UProbeGameInstance, "/Script/EngineTests", CLASS_None)
{
}

TEST(FGameProcess, LifecycleFromStartUpThroughTravelToShutdown)
{
	FScenarioScope Scenario("ProcessLifecycle");
	// Must come before AddProcess, since start-up already records events and the list may hold
	// lines from earlier tests.
	Events().Reset();
	FSimulation Simulation;
	FGameProcess& Host = Simulation.AddProcess(Params("Host", R"(
[/Script/EngineSettings.GameMapsSettings]
GameDefaultMap=/Game/Maps/Lobby
GameInstanceClass=/Script/EngineTests.ProbeGameInstance
GlobalDefaultGameMode=/Script/EngineTests.ProcessProbeGameMode
)"));
	FGameProcess& Client = Simulation.AddProcess(Params("Client1"));
	{
		FProcessScope Scope(Host.GetContext());
		EXPECT_EQ(GEngine->GetGameInstance()->GetClass(), UProbeGameInstance::StaticClass());
		EXPECT_NE(GEngine->GetGameInstance()->GetSubsystem<UProcessProbeSubsystem>(), nullptr);
		// This map fails to load. The expected list then has "PostLoadMap None" and the failure,
		// with no EndPlay until the later travel, so the host stays in Lobby meanwhile.
		Host.GetWorld()->ServerTravel("/Game/Maps/FailNowhere", true);
	}
	Simulation.Tick();
	{
		FProcessScope Scope(Host.GetContext());
		FCoreDelegates::ApplicationHasReactivatedDelegate->Broadcast();
		Host.GetWorld()->ServerTravel("/Game/Maps/Arena", true);
	}
	{
		// Another process's delegates are its own.
		FProcessScope Scope(Client.GetContext());
		// The event is broadcast once in each process, yet the host's list holds a single
		// "Reactivated"; a second would mean the delegate was shared.
		FCoreDelegates::ApplicationHasReactivatedDelegate->Broadcast();
	}
	Simulation.Tick();
	// The client's probe subsystems record lines as well, so only those starting with "Host: " are
	// compared.
	const TArray<FString> HostStart = Events().FilterByPredicate([](const FString& E) { return E.StartsWith("Host: "); });
	EXPECT_EQ(HostStart, (TArray<FString>{
		"Host: Initialize (world absent)",
		"Host: OnWorldBeginPlay Lobby",
		"Host: Controller BeginPlay (local 1)",
		"Host: PostLoadMap Lobby",
		"Host: PostLoadMap None",
		"Host: Travel failure LoadMapFailure",
		"Host: Reactivated",
		"Host: Controller EndPlay 1",
		"Host: World subsystem Deinitialize Lobby",
		"Host: OnWorldBeginPlay Arena",
		"Host: Controller BeginPlay (local 1)",
		"Host: PostLoadMap Arena",
	}));

	// Clearing here leaves only the shutdown lines, so the next comparison needs no filter.
	Events().Reset();
	// Removing a process that is still running shuts it down first, which is what produces the
	// lines below.
	Simulation.RemoveProcess("Host");
	// The game instance's Shutdown removes the local players (their controllers go) and then
	// deinitialises its subsystems; the world is cleaned up after.
	EXPECT_EQ(Events(), (TArray<FString>{
		"Host: Controller EndPlay 0",
		"Host: Deinitialize (engine present)",
		"Host: World subsystem Deinitialize Arena",
	}));
}
