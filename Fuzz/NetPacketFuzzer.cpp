// Packets from another process, as the net driver reads them: logins, controllers, component
// lists, remote calls and their arguments, closes. Each input runs on a fresh listen host with one
// joined client. The first byte picks the way in: raw bytes to the host, raw bytes to the client,
// or the arguments of a server call on the client's own controller. Whatever arrives, the process
// goes on, and only a close message (or a controller the client cannot make) ends the connection.
#include "FuzzSupport.h"

#include "Components/ActorComponent.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "Net/NetDriver.h"
#include "Simulation/Simulation.h"
#include "UObject/AssetRegistry.h"

struct FFuzzNetEntry
{
	FString Name;
	TArray<uint8> Bytes;
	UObject* Asset = nullptr;
	bool bFlag = false;

	friend FArchive& operator<<(FArchive& Ar, FFuzzNetEntry& Entry) { return Ar << Entry.Name << Entry.Bytes << Entry.Asset << Entry.bFlag; }
};

class UFuzzNetComponent : public UActorComponent
{
	DECLARE_UCLASS(UFuzzNetComponent, UActorComponent)
public:
	UFuzzNetComponent() { SetIsReplicatedByDefault(true); }

	virtual void Server_Take_Implementation(const TArray<FFuzzNetEntry>& Entries, FName Backend, int64 Number, FDateTime Time) { ++NumTaken; }
	virtual void Client_Take_Implementation(const FString& Text, const TArray<uint8>& Bytes) { ++NumTaken; }

	int32 NumTaken = 0;
};

class AFuzzNetController : public APlayerController
{
	DECLARE_UCLASS(AFuzzNetController, APlayerController)
public:
	AFuzzNetController() { CreateDefaultSubobject<UFuzzNetComponent>(FName("Fuzz")); }
};

class AFuzzNetGameMode : public AGameModeBase
{
	DECLARE_UCLASS(AFuzzNetGameMode, AGameModeBase)
public:
	AFuzzNetGameMode() { PlayerControllerClass = AFuzzNetController::StaticClass(); }
};

IMPLEMENT_UCLASS(UFuzzNetComponent, "/Script/Fuzz", CLASS_None)
{
	Builder.RemoteFunction("Server_Take", &UFuzzNetComponent::Server_Take_Implementation, FUNC_NetServer);
	Builder.RemoteFunction("Client_Take", &UFuzzNetComponent::Client_Take_Implementation, FUNC_NetClient);
}

IMPLEMENT_UCLASS(AFuzzNetController, "/Script/Fuzz", CLASS_None)
{
}

IMPLEMENT_UCLASS(AFuzzNetGameMode, "/Script/Fuzz", CLASS_None)
{
}

namespace
{
	APlayerController* FirstController(FGameProcess& Process)
	{
		FProcessScope Scope(Process.GetContext());
		return Process.GetWorld() ? Process.GetWorld()->GetFirstPlayerController() : nullptr;
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 1)
	{
		return 0;
	}
	FSimulation Simulation;
	FGameProcessParams HostParams;
	HostParams.Name = "Host";
	HostParams.StartURL = "/Game/Maps/Arena?listen";
	HostParams.GameModeClass = AFuzzNetGameMode::StaticClass();
	FGameProcess& Host = Simulation.AddProcess(HostParams);
	FGameProcessParams ClientParams;
	ClientParams.Name = "Client";
	FGameProcess& Client = Simulation.AddProcess(ClientParams);
	for (FGameProcess* Process : {&Host, &Client})
	{
		FProcessScope Scope(Process->GetContext());
		FAssetRegistry::Get().RegisterAsset(FSoftObjectPath("/Game/Fuzz/Asset.Asset"), NewObject<UFuzzNetComponent>());
	}
	{
		FProcessScope Scope(Client.GetContext());
		FirstController(Client)->ClientTravel("Host:7777", TRAVEL_Absolute);
	}
	Simulation.RunFrames(3);
	APlayerController* ClientController = FirstController(Client);
	FUZZ_EXPECT(ClientController != nullptr);
	uint32 ConnectionId = 0;
	uint32 ActorId = 0;
	{
		FProcessScope Scope(Client.GetContext());
		UNetDriver* Driver = Client.GetWorld()->GetNetDriver();
		ConnectionId = Driver->GetServerConnection()->GetConnectionId();
		ActorId = Driver->FindActorId(ClientController);
	}

	const TArray<uint8> Bytes(Data + 1, static_cast<int32>(Size - 1));
	const uint8 Way = Data[0] % 3;
	TArray<uint8> Packet = Way == 2 ? UNetDriver::MakeCallPacket(ActorId, FName("Fuzz"), FName("Server_Take"), Bytes) : Bytes;
	// A close ends the connection on purpose, and so does a client given a controller of a class it
	// does not know (it cannot play without one); anything else must leave it open.
	const bool bCloses = Way != 2 && !Bytes.IsEmpty() && (Bytes[0] == 5 || (Way == 1 && Bytes[0] == 2));
	FUZZ_EXPECT(Simulation.GetNetwork().Send(ConnectionId, Way != 1, std::move(Packet)));
	Simulation.RunFrames(2);
	FUZZ_EXPECT(bCloses || Simulation.GetNetwork().GetNumOpenConnections() == 1);
	return 0;
}
