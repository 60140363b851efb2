/*
 * Checks how a running game moves from one map to another: by server travel, by client travel, by
 * joining a listen server and by disconnecting. A request only records where to go; the
 * simulation's next tick performs the load, so the tests ask, tick and then look at the host's
 * world. The fixture listens to the load and failure events and collects them in Loaded and
 * Failures, which the tests read afterwards. World pointers taken before a tick may name a world
 * that is gone after it, so the tests fetch the current one from the host again.
 */
#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "UObject/CoreUObjectDelegates.h"

#include <gtest/gtest.h>

using namespace EngineTest;

namespace
{
	// The event's arguments, copied so that a test can examine them after the frame that raised
	// them.
	struct FTravelFailure
	{
		UWorld* World;
		ETravelFailure::Type Type;
		FString Error;
	};
}

// One host process whose travel events are recorded.
class FTravelTest : public ::testing::Test
{
protected:
	// The process is added before the listeners, so the start map is not recorded: after one
	// travel Loaded holds one entry, not two. The scope comes before the first use of GEngine,
	// which the listeners need. The start URL's Name option lets later tests tell absolute from
	// relative travel.
	void SetUp() override
	{
		FGameProcessParams HostParams = Params("Host");
		HostParams.StartURL = "/Game/Maps/Lobby?Name=Ann";
		Host = &Simulation.AddProcess(HostParams);
		Scope = std::make_unique<FProcessScope>(Host->GetContext());
		FCoreUObjectDelegates::PostLoadMapWithWorld->AddLambda([this](UWorld* World) { Loaded.Add(World); });
		GEngine->OnTravelFailure().AddLambda([this](UWorld* World, ETravelFailure::Type Type, const FString& Error) { Failures.Add(FTravelFailure{World, Type, Error}); });
	}
	// Leaves the process scope while the simulation and the recording arrays still exist.
	void TearDown() override { Scope.reset(); }

	// A listen server at 10.0.0.2 for the host to join.
	void AddServer()
	{
		FGameProcessParams ServerParams = Params("Server");
		ServerParams.Address = "10.0.0.2";
		ServerParams.StartURL = "/Game/Maps/Arena?listen";
		Simulation.AddProcess(ServerParams);
	}

	FSimulation Simulation;
	FGameProcess* Host = nullptr;
	std::unique_ptr<FProcessScope> Scope;
	// One entry for each load event, in order. A failed load adds a null entry, so the count alone
	// does not prove that a map was loaded.
	TArray<UWorld*> Loaded;
	TArray<FTravelFailure> Failures;
};

TEST_F(FTravelTest, ServerTravelLoadsTheMapInTheNextFrame)
{
	UWorld* Lobby = Host->GetWorld();
	// Weak pointers can be asked after the travel whether their objects are gone; the raw Lobby
	// pointer is then good only for comparing addresses.
	TWeakObjectPtr<UWorld> WeakLobby(Lobby);
	TWeakObjectPtr<APlayerController> LobbyController(Lobby->GetFirstPlayerController());
	FTimerHandle LobbyTimer;
	bool bLobbyTimerFired = false;
	// A one-shot timer owned by the lobby world. The world goes in the next frame, long before the
	// half second is up, so the callback must not run.
	Lobby->GetTimerManager().SetTimer(LobbyTimer, [&] { bLobbyTimerFired = true; }, 0.5f, false);
	FTimerHandle GameTimer;
	int32 GameTimerCalls = 0;
	// The looping counterpart, owned by the game instance, which outlives the world. Two calls
	// need two periods of 0.5 s, that is 1.0 s over the 31 frames this test runs.
	GEngine->GetGameInstance()->GetTimerManager().SetTimer(GameTimer, [&] { ++GameTimerCalls; }, 0.5f, true);

	ASSERT_TRUE(Lobby->ServerTravel("/Game/Maps/Arena?listen?SessionDefinition=Main", true));
	EXPECT_TRUE(GEngine->HasPendingTravel());
	EXPECT_FALSE(Lobby->ServerTravel("/Game/Maps/Other", true)) << "one server travel at a time";
	Simulation.Tick();

	ASSERT_EQ(Loaded.Num(), 1);
	UWorld* Arena = Host->GetWorld();
	EXPECT_EQ(Loaded[0], Arena);
	EXPECT_NE(Arena, Lobby);
	EXPECT_EQ(Arena->GetMapName(), "Arena");
	EXPECT_STREQ(Arena->URL.GetOption("SessionDefinition=", nullptr), "Main");
	EXPECT_FALSE(Arena->URL.HasOption("Name")) << "absolute travel keeps no options";
	EXPECT_EQ(Arena->GetNetMode(), NM_ListenServer);
	EXPECT_TRUE(Arena->HasBegunPlay());
	EXPECT_NE(Arena->GetAuthGameMode(), nullptr);

	// The local player has a controller in the new world; the old world and its timer are gone.
	APlayerController* Controller = Arena->GetFirstPlayerController();
	ASSERT_NE(Controller, nullptr);
	EXPECT_EQ(GEngine->GetGameInstance()->GetFirstGamePlayer()->GetPlayerController(nullptr), Controller);
	EXPECT_FALSE(WeakLobby.IsValid());
	EXPECT_FALSE(LobbyController.IsValid());
	Simulation.RunFrames(30);
	EXPECT_FALSE(bLobbyTimerFired);
	EXPECT_EQ(GameTimerCalls, 2) << "the game instance's timers go on across the map load";
	EXPECT_TRUE(Failures.IsEmpty());
	EXPECT_FALSE(GEngine->HasPendingTravel());
}

TEST_F(FTravelTest, TravelRequestedDuringAFrameWaitsForTheNext)
{
	// The callback runs inside the frame and returns false, which removes it after one call;
	// otherwise it would ask for travel again in each frame. The first tick therefore only places
	// the request and the second one carries it out.
	FTSTicker::GetCoreTicker().AddTicker(FTSTicker::FTickerDelegate::CreateLambda([this](float)
	{
		Host->GetWorld()->ServerTravel("/Game/Maps/Arena", false);
		return false;
	}));
	Simulation.Tick();
	EXPECT_TRUE(Loaded.IsEmpty());
	Simulation.Tick();
	ASSERT_EQ(Loaded.Num(), 1);
	EXPECT_STREQ(Loaded[0]->URL.GetOption("Name=", nullptr), "Ann") << "relative travel keeps the options";
}

TEST_F(FTravelTest, MissingMapRaisesTravelFailureAndKeepsTheWorld)
{
	UWorld* Lobby = Host->GetWorld();
	// Capturing has to start before the tick, since the warning is logged while the travel is
	// carried out.
	FLogCapture Capture;
	Lobby->ServerTravel("/Game/Maps/FailMissing", true);
	Simulation.Tick();

	ASSERT_EQ(Failures.Num(), 1);
	EXPECT_EQ(Failures[0].World, Lobby);
	EXPECT_EQ(Failures[0].Type, ETravelFailure::LoadMapFailure);
	EXPECT_EQ(Failures[0].Error, "Failed to load map '/Game/Maps/FailMissing'");
	EXPECT_TRUE(Capture.Contains(FName("LogEngine"), ELogVerbosity::Warning, "Travel failure: LoadMapFailure, Failed to load map '/Game/Maps/FailMissing'"));
	// The load event is raised for a failure too, with a null world, so listeners have to check
	// the pointer.
	EXPECT_EQ(Loaded, (TArray<UWorld*>{nullptr}));
	EXPECT_EQ(Host->GetWorld(), Lobby);
	EXPECT_TRUE(IsValid(Lobby));
	// The pending URL is cleared along with the failure; the next request is accepted because of
	// it.
	EXPECT_TRUE(Lobby->GetNextURL().IsEmpty());

	// The failed request does not block the next one.
	EXPECT_TRUE(Lobby->ServerTravel("/Game/Maps/Arena", true));
	Simulation.Tick();
	EXPECT_EQ(Host->GetWorld()->GetMapName(), "Arena");
}

TEST_F(FTravelTest, TestHookFailsTheNextTravelWithTheGivenType)
{
	UWorld* Lobby = Host->GetWorld();
	// The map asked for does exist, as the second half shows, so this failure comes from the hook
	// alone. The hook is used up by one travel: the same request then succeeds.
	GEngine->FailNextTravel(ETravelFailure::ClientTravelFailure, "Connection refused");
	Lobby->GetFirstPlayerController()->ClientTravel("/Game/Maps/Arena", TRAVEL_Absolute);
	Simulation.Tick();
	ASSERT_EQ(Failures.Num(), 1);
	EXPECT_EQ(Failures[0].Type, ETravelFailure::ClientTravelFailure);
	EXPECT_EQ(Failures[0].Error, "Connection refused");
	EXPECT_EQ(Host->GetWorld(), Lobby);

	Lobby->GetFirstPlayerController()->ClientTravel("/Game/Maps/Arena", TRAVEL_Absolute);
	Simulation.Tick();
	EXPECT_EQ(Host->GetWorld()->GetMapName(), "Arena");
}

TEST_F(FTravelTest, ClientTravelToAServerMakesAClientWorld)
{
	// The server has to be running before the host travels, because the join is expected to finish
	// within the next tick.
	AddServer();
	Host->GetWorld()->GetFirstPlayerController()->ClientTravel("10.0.0.2:7777?Name=Ann", TRAVEL_Absolute, false, FGuid());
	Simulation.Tick();
	UWorld* World = Host->GetWorld();
	ASSERT_EQ(Loaded.Num(), 1);
	EXPECT_EQ(World->GetNetMode(), NM_Client);
	EXPECT_EQ(World->URL.Host, "10.0.0.2");
	EXPECT_EQ(World->GetMapName(), "Arena") << "a client loads the server's map";
	EXPECT_EQ(World->GetAuthGameMode(), nullptr) << "the game mode lives on the server";
	// The world is there after one tick, but the controller comes from the server, so a few more
	// frames run before it is looked up.
	Simulation.RunFrames(2);
	APlayerController* Controller = World->GetFirstPlayerController();
	ASSERT_NE(Controller, nullptr);
	EXPECT_TRUE(Controller->IsLocalController());
	// On a client, the player's own controller is an autonomous proxy and the authority is at the
	// other end.
	EXPECT_EQ(Controller->GetLocalRole(), ROLE_AutonomousProxy);
	EXPECT_EQ(Controller->GetRemoteRole(), ROLE_Authority);
	EXPECT_FALSE(Controller->HasAuthority());

	FLogCapture Capture;
	EXPECT_FALSE(World->ServerTravel("/Game/Maps/Arena"));
	EXPECT_TRUE(Capture.Contains(FName("LogWorld"), ELogVerbosity::Warning, "ServerTravel(/Game/Maps/Arena): a client cannot server-travel"));
}

TEST_F(FTravelTest, ClientTravelGoesBeforeAPendingServerTravel)
{
	UWorld* Lobby = Host->GetWorld();
	Lobby->ServerTravel("/Game/Maps/Arena", true);
	Lobby->GetFirstPlayerController()->ClientTravel("/Game/Maps/Menu", TRAVEL_Absolute);
	// More frames than one travel needs: a server travel that was merely postponed would show up
	// as a second load. One entry, Menu, means it was dropped.
	Simulation.RunFrames(3);
	ASSERT_EQ(Loaded.Num(), 1);
	EXPECT_EQ(Loaded[0]->GetMapName(), "Menu");
}

TEST_F(FTravelTest, DisconnectReturnsToTheDefaultMap)
{
	AddServer();
	Host->GetWorld()->GetFirstPlayerController()->ClientTravel("10.0.0.2:7777", TRAVEL_Absolute);
	Simulation.Tick();
	GEngine->HandleDisconnect(Host->GetWorld(), nullptr);
	Simulation.Tick();
	// The first load is the server's map on joining, the second the default map after the
	// disconnect.
	ASSERT_EQ(Loaded.Num(), 2);
	EXPECT_EQ(Host->GetWorld()->URL.Map, GEngine->DefaultMap);
	EXPECT_TRUE(Host->GetWorld()->URL.HasOption("closed"));
	EXPECT_EQ(Host->GetWorld()->GetNetMode(), NM_Standalone);
}
