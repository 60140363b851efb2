#pragma once

#include "CoreUObject.h"

#include <memory>

class UEngine;
class UGameInstance;
class UWorld;

struct FGameProcessParams
{
	// The process's name in logs and look-ups: "Host", "Client1" ... (FSimulation fills it when empty).
	FString Name;
	// A game folder: <GameFolder>/Config/DefaultEngine.ini and DefaultGame.ini are loaded.
	FString GameFolder;
	// Ini texts applied after the folder, in order: (file name such as "Engine" or "Game", text).
	TArray<TPair<FString, FString>> ConfigTexts;
	FString CommandLine;
	// No viewport and no local players; every world is a dedicated server's.
	bool bDedicatedServer = false;
	// The first URL to load ("/Game/Maps/Lobby?listen"); empty: the configured default map.
	FString StartURL;
	// Null: the configured GameInstanceClass, else UGameInstance.
	UClass* GameInstanceClass = nullptr;
	// Null: the configured GlobalDefaultGameMode, else AGameModeBase.
	UClass* GameModeClass = nullptr;
	// The first local player, for the mapper's primary platform user (not on a dedicated server).
	bool bCreateFirstLocalPlayer = true;
	// The network the process is on (FSimulation sets its own); null: none, so it can neither
	// listen nor connect.
	class FSimulatedNetwork* Network = nullptr;
	// Where the process listens and is reached: "Host" (port 7777 is added by the URL); empty: its
	// name.
	FString Address;
};

DECLARE_DELEGATE_OneParam(FNetworkDeliveryStep, float /*DeltaSeconds*/);

// One simulated game process: its own globals (FProcessContext), configuration, command line,
// engine object (GEngine), game instance with its subsystems, viewport client, first local player
// and world.
//
// Start-up, inside the process: configuration (game folder, then the texts), command line,
// GEngine with its configuration, the game instance (outer: the engine) and its viewport client,
// UGameInstance::Init (subsystems), the first local player, then the first map (world,
// subsystems, game mode, controllers, BeginPlay, PostLoadMapWithWorld).
//
// Shut-down: the game instance's Shutdown (local players removed, subsystems deinitialised in
// reverse order), the world cleaned up, GEngine cleared, then every global of the process goes
// (objects last created first). Raw object pointers from a process are only usable inside its
// scope (FProcessScope Scope(Process.GetContext())) and only while it lives.
class FGameProcess
{
public:
	explicit FGameProcess(const FGameProcessParams& InParams);
	~FGameProcess();
	FGameProcess(const FGameProcess&) = delete;
	FGameProcess& operator=(const FGameProcess&) = delete;

	const FString& GetName() const { return Name; }
	FProcessContext& GetContext() const { return *Context; }
	bool IsRunning() const { return Context != nullptr; }
	bool IsDedicatedServer() const { return bDedicatedServer; }

	UEngine* GetEngine() const;
	UGameInstance* GetGameInstance() const;
	UWorld* GetWorld() const;

	// One frame of this process, inside its scope; see FSimulation for the order of the steps.
	void TickFrame(float DeltaSeconds);
	int64 GetFrameNumber() const { return FrameNumber; }

	// Step 4 of the frame, after the game world's net driver ran what other processes sent this
	// one: extra delivery a test wants in that step.
	FNetworkDeliveryStep& OnDeliverNetworkMessages() { return NetworkDelivery; }

	// Ends the process now (the destructor does it otherwise).
	void Shutdown();

private:
	FString Name;
	std::unique_ptr<FProcessContext> Context;
	FNetworkDeliveryStep NetworkDelivery;
	int64 FrameNumber = 0;
	bool bDedicatedServer = false;
};
