/*
 * Links a server process and its clients with byte packets over a simulated network. A client logs
 * in as soon as it connects; the server runs the game mode's login, answers with a controller to
 * spawn, and remote calls then name that actor by the server's number. TickDispatch drives the
 * receiving on both ends, and each process keeps its own pair of maps between actors and numbers.
 * InitListen or InitConnect has to come before ticking, and after Shutdown nothing more is
 * dispatched.
 */
#include "Net/NetDriver.h"

#include "Components/ActorComponent.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "Net/RemoteCallTrace.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "Simulation/SimulatedNetwork.h"

IMPLEMENT_UCLASS(UNetDriver, "/Script/Engine", CLASS_None)
{
}

IMPLEMENT_UCLASS(UIpNetDriver, "/Script/Engine", CLASS_None)
{
}

IMPLEMENT_UCLASS(UNetConnection, "/Script/Engine", CLASS_None)
{
}

namespace
{
	// The first byte of every packet.
	enum class EMessage : uint8
	{
		// These values travel in packets, so both ends must number them alike: they run from 1 up
		// to 6 for ServerTravel. A packet too short to hold a type reads as 0, which matches no
		// message.
		Login = 1,
		SpawnController,
		AddComponents,
		Call,
		Close,
		ServerTravel,
	};

	// What a client needs to copy a component: the name it is matched by and the class to build if
	// it is missing.
	struct FComponentInfo
	{
		FName Name;
		FString ClassPath;

		friend FArchive& operator<<(FArchive& Ar, FComponentInfo& Info) { return Ar << Info.Name << Info.ClassPath; }
	};

	// Writes a kind byte first: 0 for no id, 1 for an online services id, 2 for any other. The
	// type and the bytes follow, and ReadUniqueId must keep the same order.
	void WriteUniqueId(FArchive& Ar, const FUniqueNetIdRepl& Id)
	{
		uint8 Kind = !Id.IsValid() ? 0 : (Id.IsOnlineServicesId() ? 1 : 2);
		Ar << Kind;
		if (Kind == 0)
		{
			return;
		}
		// Local copies, because the archive operator also serves reading and so takes references
		// it can write to.
		uint8 ServicesType = Id.GetOnlineServicesType();
		FName OtherType = Id.GetOtherType();
		TArray<uint8> Data = Id.GetReplicationData();
		if (Kind == 1)
		{
			Ar << ServicesType;
		}
		else
		{
			Ar << OtherType;
		}
		Ar << Data;
	}

	// Kind 0 ends the id after a single byte. A failed read also gives the empty id but leaves the
	// archive in error, so callers have to test the archive to tell the two apart.
	FUniqueNetIdRepl ReadUniqueId(FArchive& Ar)
	{
		uint8 Kind = 0;
		Ar << Kind;
		if (Kind == 0 || Ar.IsError())
		{
			return FUniqueNetIdRepl();
		}
		uint8 ServicesType = 0;
		FName OtherType;
		TArray<uint8> Data;
		if (Kind == 1)
		{
			Ar << ServicesType;
		}
		else if (Kind == 2)
		{
			Ar << OtherType;
		}
		else
		{
			// The layout after an unknown kind cannot be known, so the error makes the caller drop
			// the whole packet.
			Ar.SetError();
			return FUniqueNetIdRepl();
		}
		Ar << Data;
		if (Ar.IsError())
		{
			return FUniqueNetIdRepl();
		}
		return Kind == 1 ? FUniqueNetIdRepl(ServicesType, std::move(Data)) : FUniqueNetIdRepl::MakeOtherId(OtherType, std::move(Data));
	}

	// Puts the type byte in front of whatever Write adds, which is the order HandleMessage reads
	// in.
	template <typename TFunction>
	TArray<uint8> MakeMessage(EMessage Type, TFunction&& Write)
	{
		TArray<uint8> Bytes;
		Bytes.Reserve(64);
		FMemoryWriter Writer(Bytes);
		uint8 TypeByte = static_cast<uint8>(Type);
		Writer << TypeByte;
		Write(Writer);
		return Bytes;
	}

	UActorComponent* FindComponentByName(const AActor& Actor, FName Name)
	{
		for (UActorComponent* Component : Actor.GetComponents())
		{
			if (Component && Component->GetFName() == Name)
			{
				return Component;
			}
		}
		return nullptr;
	}

	// Skip holds names that were already announced; null lists every live replicated component.
	TArray<FComponentInfo> ReplicatedComponents(const AActor& Actor, const TSet<FName>* Skip)
	{
		TArray<FComponentInfo> Infos;
		for (UActorComponent* Component : Actor.GetComponents())
		{
			if (Component && Component->GetIsReplicated() && !Component->IsBeingDestroyed() && (!Skip || !Skip->Contains(Component->GetFName())))
			{
				Infos.Add(FComponentInfo{Component->GetFName(), Component->GetClass()->GetPathName()});
			}
		}
		return Infos;
	}

	// The client's copies of the server's replicated components: made when missing (a component
	// the controller's constructor made is already there).
	bool AddComponentCopies(AActor& Actor, const TArray<FComponentInfo>& Infos)
	{
		for (const FComponentInfo& Info : Infos)
		{
			if (UActorComponent* Existing = FindComponentByName(Actor, Info.Name))
			{
				// HandleCall refuses components that are not replicated, so a copy made by the
				// constructor needs the flag as well.
				Existing->SetIsReplicated(true);
				continue;
			}
			// An unknown class stops the whole list: copies made before it stay, and later entries
			// are not tried.
			UClass* Class = UClass::FindClass(Info.ClassPath);
			if (!Class || !Class->IsChildOf(UActorComponent::StaticClass()) || !Class->CanBeInstantiated())
			{
				UE_LOG(LogNet, Warning, "Replicated component %s of %s has unknown class '%s'", *Info.Name.ToString(), *Actor.GetName(), *Info.ClassPath);
				return false;
			}
			UActorComponent* Component = NewObject<UActorComponent>(&Actor, Class, Info.Name);
			if (!Component)
			{
				return false;
			}
			Component->SetIsReplicated(true);
			Actor.AddComponent(Component);
		}
		return true;
	}
}

UNetDriver::UNetDriver() : NetDriverName(NAME_GameNetDriver)
{
}

UWorld* UNetDriver::GetWorld() const
{
	return World.Get();
}

// Claims the address on the network before any field is set, so a failed call leaves the driver as
// it was.
bool UNetDriver::InitListen(UWorld* InWorld, const FString& InAddress)
{
	FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent();
	if (!Network || !InWorld)
	{
		UE_LOG(LogNet, Warning, "InitListen(%s): this process is not on a network", *InAddress);
		return false;
	}
	if (!Network->Listen(InAddress, FProcessContext::Current().GetName(), InWorld->URL.Map))
	{
		UE_LOG(LogNet, Warning, "InitListen(%s): another process listens there", *InAddress);
		return false;
	}
	World = InWorld;
	Address = InAddress;
	bIsServer = true;
	UE_LOG(LogNet, Log, "%s listening at %s", *NetDriverName.ToString(), *Address);
	return true;
}

// Wraps an existing connection id and sends the login at once. The server's answer arrives later,
// through TickDispatch.
void UNetDriver::InitConnect(UWorld* InWorld, uint32 ConnectionId, const FString& InAddress, const FString& Options)
{
	World = InWorld;
	Address = InAddress;
	bIsServer = false;
	UNetConnection* Connection = NewObject<UNetConnection>(this);
	Connection->ConnectionId = ConnectionId;
	Connection->RemoteAddress = InAddress;
	Connection->bOpen = true;
	ServerConnection = Connection;

	FUniqueNetIdRepl LoginId;
	// The first local player supplies the id. Without one the login still goes out, carrying the
	// empty id.
	const UGameInstance* Instance = InWorld ? InWorld->GetGameInstance() : nullptr;
	if (Instance && Instance->GetLocalPlayers().Num() > 0 && Instance->GetLocalPlayers()[0])
	{
		LoginId = Instance->GetLocalPlayers()[0]->GetPreferredUniqueNetId();
	}
	FString LoginOptions = Options;
	Send(Connection, MakeMessage(EMessage::Login, [&](FArchive& Ar)
	{
		Ar << LoginOptions;
		WriteUniqueId(Ar, LoginId);
	}));
	UE_LOG(LogNet, Log, "Connecting to %s as %s", *InAddress, *LoginId.ToString());
}

// The direction follows from the driver's role: a client sends towards the server, the server
// towards the client. False means there was no open connection or no network, or that the
// network's own send failed.
bool UNetDriver::Send(UNetConnection* Connection, TArray<uint8>&& Bytes)
{
	FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent();
	return Connection && Connection->bOpen && Network && Network->Send(Connection->ConnectionId, !bIsServer, std::move(Bytes));
}

// Drains each connection, then checks whether it ended silently, and on the server announces
// components that appeared since the last tick.
void UNetDriver::TickDispatch()
{
	FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent();
	if (!Network || bShutDown)
	{
		return;
	}
	if (bIsServer)
	{
		AcceptConnections();
	}
	// A call's body may close connections or log players out: walk a copy.
	TArray<TObjectPtr<UNetConnection>> Connections = bIsServer ? ClientConnections : TArray<TObjectPtr<UNetConnection>>();
	if (!bIsServer && ServerConnection)
	{
		Connections.Add(ServerConnection);
	}
	TArray<uint8> Bytes;
	for (UNetConnection* Connection : Connections)
	{
		// Both flags are tested again before each packet, because handling one can close this
		// connection or shut the whole driver down.
		while (Connection->bOpen && !bShutDown && Network->Receive(Connection->ConnectionId, bIsServer, Bytes))
		{
			HandleMessage(*Network, Connection, Bytes);
		}
		if (!Connection->bOpen || bShutDown)
		{
			continue;
		}
		const FSimulatedNetwork::FConnection* Record = Network->FindConnection(Connection->ConnectionId);
		// A closed record is not treated as lost while packets still wait for this end, so a final
		// Close message can be read first and its reason kept.
		if (!Record || (!Record->bOpen && (bIsServer ? Record->ToServer : Record->ToClient).empty()))
		{
			// Closed without a word from the other end: dropped by the network, or its process died.
			ConnectionEnded(Connection, true, Record && Network->WasDropped(Connection->ConnectionId) ? FString("The connection was dropped") : FString("The connection was lost"));
			continue;
		}
		if (bIsServer)
		{
			// Covers components added without a remote call; SendCall makes the same announcement
			// ahead of its own packet.
			if (APlayerController* Controller = Connection->PlayerController.Get())
			{
				if (const uint32* Id = IdsByActor.Find(Controller))
				{
					AnnounceNewComponents(Connection, Controller, *Id);
				}
			}
		}
	}
}

// Runs before the connections are copied and drained, so the login of a new client can be handled
// in the tick that accepts it.
void UNetDriver::AcceptConnections()
{
	FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent();
	for (const uint32 Id : Network->AcceptConnections(Address))
	{
		const FSimulatedNetwork::FConnection* Record = Network->FindConnection(Id);
		UNetConnection* Connection = NewObject<UNetConnection>(this);
		Connection->ConnectionId = Id;
		Connection->RemoteAddress = Record ? Record->ClientProcess : FString();
		Connection->bOpen = true;
		ClientConnections.Add(Connection);
		UE_LOG(LogNet, Log, "Accepted connection %u from %s", Id, *Connection->RemoteAddress);
	}
}

// Logins are taken only by the server, and spawns, components and travel only by a client. A
// message at the wrong end breaks out of the switch and is dropped like an unknown one.
void UNetDriver::HandleMessage(FSimulatedNetwork& Network, UNetConnection* Connection, const TArray<uint8>& Bytes)
{
	FMemoryReader Reader(Bytes);
	uint8 TypeByte = 0;
	Reader << TypeByte;
	switch (static_cast<EMessage>(TypeByte))
	{
	case EMessage::Login:
		if (bIsServer)
		{
			HandleLogin(Connection, Reader);
			return;
		}
		break;
	case EMessage::SpawnController:
		if (!bIsServer)
		{
			HandleSpawnController(Reader);
			return;
		}
		break;
	case EMessage::AddComponents:
		if (!bIsServer)
		{
			HandleAddComponents(Reader);
			return;
		}
		break;
	case EMessage::Call:
		HandleCall(Network, Connection, Reader);
		return;
	case EMessage::Close:
		HandleClose(Connection, Reader);
		return;
	case EMessage::ServerTravel:
		if (!bIsServer)
		{
			HandleServerTravel(Reader);
			return;
		}
		break;
	}
	UE_LOG(LogNet, Warning, "Dropped a packet of %d bytes from %s: unknown message %u", Bytes.Num(), *Connection->RemoteAddress, static_cast<uint32>(TypeByte));
}

// Decodes the login, lets the game mode make or refuse a controller, then links controller and
// connection and opens the controller at the client. A refusal closes the connection with the game
// mode's error as the reason.
void UNetDriver::HandleLogin(UNetConnection* Connection, FArchive& Ar)
{
	FString Options;
	Ar << Options;
	const FUniqueNetIdRepl UniqueId = ReadUniqueId(Ar);
	// Leftover bytes are rejected too, so both ends must agree on the exact layout.
	if (Ar.IsError() || !Ar.AtEnd())
	{
		UE_LOG(LogNet, Warning, "Dropped a login from %s that does not decode", *Connection->RemoteAddress);
		return;
	}
	// A connection carries one player; a second login would overwrite the link to the first
	// controller.
	if (Connection->PlayerController.IsValid())
	{
		UE_LOG(LogNet, Warning, "Dropped a second login from %s", *Connection->RemoteAddress);
		return;
	}
	UWorld* OwnWorld = World.Get();
	AGameModeBase* GameMode = OwnWorld ? OwnWorld->GetAuthGameMode() : nullptr;
	FString Error;
	APlayerController* Controller = nullptr;
	if (!GameMode)
	{
		Error = "The server has no game mode";
	}
	else
	{
		// Names the joining connection only while the game mode's Login runs.
		LoggingInConnection = Connection;
		Controller = GameMode->Login(nullptr, Options, UniqueId, Error);
		LoggingInConnection.Reset();
	}
	if (!Controller)
	{
		UE_LOG(LogNet, Warning, "Login of %s refused: %s", *Connection->RemoteAddress, *Error);
		CloseConnection(Connection, Error.IsEmpty() ? FString("Login refused") : Error);
		return;
	}
	// Both links are needed: HandleCall checks the controller's connection before it runs a
	// client's call, and ConnectionEnded uses the connection's controller to log the player out.
	// They are set before PostLogin, so calls made there have a connection to travel on.
	Controller->SetNetConnection(Connection);
	Connection->PlayerController = Controller;
	OpenActor(Connection, Controller);
	UE_LOG(LogNet, Log, "Login of %s as %s: %s", *Connection->RemoteAddress, *UniqueId.ToString(), *Controller->GetName());
	GameMode->PostLogin(Controller);
}

// Gives an actor its number and opens it once per connection. The number is the same for every
// client, while each connection records for itself what it has opened. Only a controller causes a
// spawn packet; another actor just gets its number.
uint32 UNetDriver::OpenActor(UNetConnection* Connection, AActor* Actor)
{
	uint32* Existing = IdsByActor.Find(Actor);
	if (Existing)
	{
		// An entry of a freed actor whose address came back.
		const TWeakObjectPtr<AActor>* Known = ActorsById.Find(*Existing);
		// The weak pointer no longer resolves to the old actor, so the new one gets a fresh number
		// instead of inheriting one that clients know as something else.
		if (!Known || Known->Get() != Actor)
		{
			ActorsById.Remove(*Existing);
			IdsByActor.Remove(Actor);
			Existing = nullptr;
		}
	}
	const uint32 Id = Existing ? *Existing : NextActorId++;
	if (!Existing)
	{
		IdsByActor.Add(Actor, Id);
		ActorsById.Add(Id, Actor);
	}
	if (Connection->OpenActors.Contains(Id))
	{
		return Id;
	}
	UNetConnection::FOpenActor& Open = Connection->OpenActors.FindOrAdd(Id);
	APlayerController* Controller = Cast<APlayerController>(Actor);
	if (!Controller)
	{
		return Id;
	}
	// These names go out with the spawn packet and are recorded as announced, so
	// AnnounceNewComponents does not send them again.
	TArray<FComponentInfo> Components = ReplicatedComponents(*Controller, nullptr);
	for (const FComponentInfo& Info : Components)
	{
		Open.AnnouncedComponents.Add(Info.Name);
	}
	const APlayerState* State = Controller->GetPlayerState();
	FString ControllerClass = Controller->GetClass()->GetPathName();
	// With no player state the path goes out empty, and the client then spawns a controller
	// without one.
	FString StateClass = State ? State->GetClass()->GetPathName() : FString();
	int32 PlayerId = State ? State->GetPlayerId() : INDEX_NONE;
	FString PlayerName = State ? State->GetPlayerName() : FString();
	const FUniqueNetIdRepl UniqueId = State ? State->GetUniqueId() : FUniqueNetIdRepl();
	uint32 ActorId = Id;
	Send(Connection, MakeMessage(EMessage::SpawnController, [&](FArchive& Ar)
	{
		Ar << ActorId << ControllerClass << StateClass << PlayerId << PlayerName;
		WriteUniqueId(Ar, UniqueId);
		Ar << Components;
	}));
	return Id;
}

// Sends a client the replicated components it has not heard of yet. Does nothing for an actor that
// was never opened on this connection, since the client would have nothing to attach them to.
void UNetDriver::AnnounceNewComponents(UNetConnection* Connection, AActor* Actor, uint32 ActorId)
{
	UNetConnection::FOpenActor* Open = Connection->OpenActors.Find(ActorId);
	if (!Open)
	{
		return;
	}
	// This runs every tick, so a plain count comes first: with two announced and two replicated,
	// it returns without building a list.
	int32 NumReplicated = 0;
	for (const UActorComponent* Component : Actor->GetComponents())
	{
		NumReplicated += Component && Component->GetIsReplicated() && !Component->IsBeingDestroyed() ? 1 : 0;
	}
	if (NumReplicated <= Open->AnnouncedComponents.Num())
	{
		return;
	}
	TArray<FComponentInfo> Components = ReplicatedComponents(*Actor, &Open->AnnouncedComponents);
	if (Components.IsEmpty())
	{
		return;
	}
	// Only the difference is sent: with A and B announced and C added, the packet names C alone.
	for (const FComponentInfo& Info : Components)
	{
		Open->AnnouncedComponents.Add(Info.Name);
	}
	Send(Connection, MakeMessage(EMessage::AddComponents, [&](FArchive& Ar)
	{
		Ar << ActorId << Components;
	}));
}

// The client's half of OpenActor: builds the controller, its state and its components, and files
// the controller under the server's number. The fields must be read in the order OpenActor writes
// them.
void UNetDriver::HandleSpawnController(FArchive& Ar)
{
	uint32 ActorId = 0;
	FString ControllerClassPath;
	FString StateClassPath;
	int32 PlayerId = INDEX_NONE;
	FString PlayerName;
	Ar << ActorId << ControllerClassPath << StateClassPath << PlayerId << PlayerName;
	const FUniqueNetIdRepl UniqueId = ReadUniqueId(Ar);
	TArray<FComponentInfo> Components;
	Ar << Components;
	UWorld* OwnWorld = World.Get();
	if (Ar.IsError() || !Ar.AtEnd() || !OwnWorld || OwnWorld->IsTearingDown())
	{
		UE_LOG(LogNet, Warning, "Dropped a controller from the server that does not decode");
		return;
	}
	// A number that is already known keeps its existing controller, so a repeated spawn makes no
	// second one.
	if (ActorsById.Contains(ActorId))
	{
		return;
	}
	UClass* ControllerClass = UClass::FindClass(ControllerClassPath);
	UClass* StateClass = StateClassPath.IsEmpty() ? nullptr : UClass::FindClass(StateClassPath);
	// Without a usable controller class the server's calls would have no target here, so the
	// client leaves instead of staying half connected.
	if (!ControllerClass || !ControllerClass->IsChildOf(APlayerController::StaticClass()) || (StateClass && !StateClass->IsChildOf(APlayerState::StaticClass())))
	{
		UE_LOG(LogNet, Warning, "The server's controller class '%s' (state '%s') is unknown here", *ControllerClassPath, *StateClassPath);
		CloseConnection(ServerConnection, FString("Unknown controller class"));
		return;
	}
	const UGameInstance* Instance = OwnWorld->GetGameInstance();
	ULocalPlayer* Player = Instance && Instance->GetLocalPlayers().Num() > 0 ? Instance->GetLocalPlayers()[0].Get() : nullptr;
	// Spawning is deferred so that roles, connection, player, state and components are in place
	// before FinishSpawning completes the controller.
	APlayerController* Controller = OwnWorld->SpawnActorDeferred<APlayerController>(ControllerClass);
	if (!Controller)
	{
		return;
	}
	// Roles are as seen from this process: the local player drives the controller, the server has
	// authority over it. The state below is not driven by the player, so it is only a simulated
	// proxy.
	Controller->SetRole(ROLE_AutonomousProxy);
	Controller->SetRemoteRole(ROLE_Authority);
	Controller->SetNetConnection(ServerConnection);
	if (Player)
	{
		Controller->SetPlayer(Player);
	}
	if (StateClass)
	{
		if (APlayerState* State = OwnWorld->SpawnActorDeferred<APlayerState>(StateClass, Controller))
		{
			State->SetRole(ROLE_SimulatedProxy);
			State->SetRemoteRole(ROLE_Authority);
			State->SetUniqueId(UniqueId);
			State->SetPlayerId(PlayerId);
			State->SetPlayerName(PlayerName);
			Controller->SetPlayerState(State);
			// The state is finished first, so the controller completes with a finished state
			// attached.
			OwnWorld->FinishSpawning(State);
		}
	}
	AddComponentCopies(*Controller, Components);
	// Registered before FinishSpawning, because a call to the server made while the controller
	// completes needs its number; SendCall drops calls on actors it cannot find.
	ActorsById.Add(ActorId, Controller);
	IdsByActor.Add(Controller, ActorId);
	OwnWorld->FinishSpawning(Controller);
}

void UNetDriver::HandleAddComponents(FArchive& Ar)
{
	uint32 ActorId = 0;
	TArray<FComponentInfo> Components;
	Ar << ActorId << Components;
	if (Ar.IsError() || !Ar.AtEnd())
	{
		UE_LOG(LogNet, Warning, "Dropped components from the server that do not decode");
		return;
	}
	const TWeakObjectPtr<AActor>* Found = ActorsById.Find(ActorId);
	// Components for an actor that is unknown or already gone are ignored without a warning.
	if (AActor* Actor = Found ? Found->Get() : nullptr)
	{
		AddComponentCopies(*Actor, Components);
	}
}

// On the server the spawn and any new components are sent ahead of the call that may name them. A
// client can call only on actors the server has given it, as it never hands out numbers itself.
// True means the packet was sent, not that the call ran.
bool UNetDriver::SendCall(UNetConnection* Connection, AActor* Actor, FName ComponentName, FName FunctionName, TArray<uint8>&& ArgumentBytes)
{
	if (!Connection || !Connection->bOpen || !Actor || bShutDown)
	{
		return false;
	}
	uint32 ActorId = 0;
	if (bIsServer)
	{
		ActorId = OpenActor(Connection, Actor);
		AnnounceNewComponents(Connection, Actor, ActorId);
	}
	else
	{
		ActorId = FindActorId(Actor);
		if (ActorId == 0)
		{
			UE_LOG(LogNet, Warning, "%s is not the server's actor; its call %s is dropped", *Actor->GetName(), *FunctionName.ToString());
			return false;
		}
	}
	return Send(Connection, MakeCallPacket(ActorId, ComponentName, FunctionName, ArgumentBytes));
}

// Checks the maps in both directions, so an entry left by a freed actor at the same address gives
// 0 and not a stale number.
uint32 UNetDriver::FindActorId(const AActor* Actor) const
{
	const uint32* Found = IdsByActor.Find(Actor);
	const TWeakObjectPtr<AActor>* Known = Found ? ActorsById.Find(*Found) : nullptr;
	return Known && Known->Get() == Actor ? *Found : 0;
}

// A component name of None addresses the actor itself. HandleCall reads the three fields in this
// same order.
TArray<uint8> UNetDriver::MakeCallPacket(uint32 ActorId, FName ComponentName, FName FunctionName, const TArray<uint8>& ArgumentBytes)
{
	TArray<uint8> Packet = MakeMessage(EMessage::Call, [&](FArchive& Ar) { Ar << ActorId << ComponentName << FunctionName; });
	// The arguments are the rest of the packet.
	Packet.Append(ArgumentBytes);
	return Packet;
}

// Resolves the actor, its owner, the component and the function in turn, and runs the call only if
// each step holds. A failed step drops this one call with a warning and leaves the connection
// open.
void UNetDriver::HandleCall(FSimulatedNetwork& Network, UNetConnection* Connection, FArchive& Ar)
{
	uint32 ActorId = 0;
	FName ComponentName;
	FName FunctionName;
	Ar << ActorId << ComponentName << FunctionName;
	if (Ar.IsError())
	{
		UE_LOG(LogNet, Warning, "Dropped a remote call from %s that does not decode", *Connection->RemoteAddress);
		return;
	}
	const TWeakObjectPtr<AActor>* Found = ActorsById.Find(ActorId);
	AActor* Actor = Found ? Found->Get() : nullptr;
	if (!Actor || Actor->IsActorBeingDestroyed())
	{
		UE_LOG(LogNet, Warning, "Dropped remote call %s from %s: actor %u is not here", *FunctionName.ToString(), *Connection->RemoteAddress, ActorId);
		return;
	}
	// A client may call only on actors that belong to its own connection. On a client the sender
	// is the server, so there is no owner to check.
	if (bIsServer && Actor->GetNetConnection() != Connection)
	{
		UE_LOG(LogNet, Warning, "Dropped remote call %s on %s from %s: that connection does not own the actor", *FunctionName.ToString(), *Actor->GetName(), *Connection->RemoteAddress);
		return;
	}
	UObject* Target = Actor;
	if (!ComponentName.IsNone())
	{
		UActorComponent* Component = FindComponentByName(*Actor, ComponentName);
		if (!Component || !Component->GetIsReplicated())
		{
			UE_LOG(LogNet, Warning, "Dropped remote call %s from %s: %s has no replicated component %s", *FunctionName.ToString(), *Connection->RemoteAddress, *Actor->GetName(), *ComponentName.ToString());
			return;
		}
		Target = Component;
	}
	const FReflectedFunction* Function = Target->GetClass()->FindFunctionByName(FunctionName);
	// The flag names the side that runs the function: the server accepts only server functions, a
	// client only client functions.
	const EFunctionFlags Direction = bIsServer ? FUNC_NetServer : FUNC_NetClient;
	if (!Function || !Function->HasAnyFunctionFlags(FUNC_Net) || !Function->HasAnyFunctionFlags(Direction) || !Function->NetInvoker)
	{
		UE_LOG(LogNet, Warning, "Dropped remote call %s on %s from %s: not a %s function", *FunctionName.ToString(), *Target->GetName(), *Connection->RemoteAddress, bIsServer ? "server" : "client");
		return;
	}
	// Tracing comes before the invoker, which uses up the arguments and whose body may close the
	// connection that the trace looks up.
	if (UE::Net::IRemoteCallObserver* Observer = Network.GetRemoteCallObserver())
	{
		TraceCall(*Observer, Network, Connection, *Actor, ComponentName, *Function, Ar);
	}
	// The rest of the packet is the arguments.
	if (!Function->NetInvoker(Target, Ar))
	{
		UE_LOG(LogNet, Warning, "Dropped remote call %s on %s from %s: its arguments do not decode", *FunctionName.ToString(), *Target->GetName(), *Connection->RemoteAddress);
	}
}

// Reports a call to the observer without disturbing it: the arguments are read once for a summary
// and the reader is then put back for the invoker.
void UNetDriver::TraceCall(UE::Net::IRemoteCallObserver& Observer, FSimulatedNetwork& Network, const UNetConnection* Connection, const AActor& Actor, FName ComponentName,
	const FReflectedFunction& Function, FArchive& Ar) const
{
	// Read the arguments once more from where they start; a call whose arguments do not read is
	// dropped below and is not traced.
	const int64 ArgumentsAt = Ar.Tell();
	UE::Net::FArgumentSummaryOptions Options;
	Options.bShowText = Observer.ShowsTextOf(Function.Name);
	UE::Net::FRemoteCallTrace Call;
	const bool bRead = Function.NetSummarizer && Function.NetSummarizer(Ar, Options, Call.Arguments);
	// Done even when the summary failed; otherwise the invoker would start at the wrong byte or
	// see an error that is not its own.
	Ar.Seek(ArgumentsAt);
	Ar.ClearError();
	if (!bRead)
	{
		return;
	}
	const FSimulatedNetwork::FConnection* Record = Network.FindConnection(Connection->ConnectionId);
	const FString ServerProcess = Record ? Record->ServerProcess : FString();
	const FString ClientProcess = Record ? Record->ClientProcess : Connection->RemoteAddress;
	// This process is the receiver, so on the server the sender is the client's process, and on a
	// client it is the server's.
	Call.SenderProcess = bIsServer ? ClientProcess : ServerProcess;
	Call.ReceiverProcess = FProcessContext::Current().GetName();
	Call.OwnerName = Actor.GetName();
	Call.ComponentName = ComponentName;
	Call.FunctionName = Function.Name;
	Call.bToServer = bIsServer;
	Observer.OnRemoteCallDelivered(Call);
}

void UNetDriver::HandleClose(UNetConnection* Connection, FArchive& Ar)
{
	FString Reason;
	Ar << Reason;
	if (Ar.IsError())
	{
		Reason = "Closed";
	}
	// The other end announced this close, so it is not counted as lost. An unreadable reason still
	// ends the connection, under a stock text.
	ConnectionEnded(Connection, false, Reason);
}

// Tells clients that the coming close belongs to a travel. It has to go out before Shutdown, after
// which it sends nothing.
void UNetDriver::NotifyServerTravel()
{
	if (!bIsServer || bShutDown)
	{
		return;
	}
	for (UNetConnection* Connection : ClientConnections)
	{
		Send(Connection, MakeMessage(EMessage::ServerTravel, [](FArchive&) {}));
	}
}

void UNetDriver::HandleServerTravel(FArchive& Ar)
{
	UWorld* OwnWorld = World.Get();
	UEngine* Engine = GEngine;
	// The message has no body, so any bytes after the type mean it is malformed.
	if (!Ar.AtEnd() || !OwnWorld || !Engine || !ServerConnection)
	{
		UE_LOG(LogNet, Warning, "Dropped a server travel that does not decode");
		return;
	}
	// Lets ConnectionEnded accept the server's coming Close as part of the travel instead of
	// reporting a network failure.
	bFollowingServerTravel = true;
	UE_LOG(LogNet, Log, "The server at %s travels; following it", *Address);
	Engine->SetClientTravel(OwnWorld, *Address, TRAVEL_Absolute);
}

// Ends a connection that the other side closed, that was lost, or that the server itself drops.
// The server logs the player out; a client reports a network failure to the engine.
void UNetDriver::ConnectionEnded(UNetConnection* Connection, bool bLost, const FString& Reason)
{
	if (!Connection || !Connection->bOpen)
	{
		return;
	}
	// Cleared before any other work, so a nested call during logout or failure handling returns at
	// once and the end is handled only once.
	Connection->bOpen = false;
	ReleaseConnection(Connection);
	UWorld* OwnWorld = World.Get();
	if (bIsServer)
	{
		UE_LOG(LogNet, Log, "Connection %u from %s ended: %s", Connection->ConnectionId, *Connection->RemoteAddress, *Reason);
		ClientConnections.Remove(Connection);
		// Taken before the link is reset, so the logout below still has its controller while the
		// connection no longer points to it.
		APlayerController* Controller = Connection->PlayerController.Get();
		Connection->PlayerController.Reset();
		AGameModeBase* GameMode = OwnWorld ? OwnWorld->GetAuthGameMode() : nullptr;
		if (Controller && !Controller->IsActorBeingDestroyed())
		{
			if (GameMode)
			{
				GameMode->Logout(Controller);
			}
			else
			{
				Controller->Destroy();
			}
		}
		return;
	}
	// Only an announced close is excused during a travel; a connection that was lost outright is
	// still reported as a failure.
	if (bFollowingServerTravel && !bLost)
	{
		UE_LOG(LogNet, Log, "The server at %s closed the connection for its travel", *Connection->RemoteAddress);
		return;
	}
	UE_LOG(LogNet, Warning, "Lost the connection to %s: %s", *Connection->RemoteAddress, *Reason);
	if (UEngine* Engine = GEngine)
	{
		Engine->HandleNetworkFailure(OwnWorld, this, bLost ? ENetworkFailure::ConnectionLost : ENetworkFailure::FailureReceived, Reason);
	}
}

void UNetDriver::ReleaseConnection(UNetConnection* Connection)
{
	if (FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent())
	{
		Network->Release(Connection->ConnectionId, bIsServer);
	}
}

// Sends the reason first, while the connection is still open, because Send refuses a closed one. A
// connection that is already closed is left alone.
void UNetDriver::CloseConnection(UNetConnection* Connection, const FString& Reason)
{
	if (!Connection || !Connection->bOpen)
	{
		return;
	}
	FString Text = Reason;
	Send(Connection, MakeMessage(EMessage::Close, [&](FArchive& Ar) { Ar << Text; }));
	if (FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent())
	{
		Network->Close(Connection->ConnectionId);
	}
	if (bIsServer)
	{
		// The server's side of a player it drops: the player logs out here as well.
		ConnectionEnded(Connection, false, Reason);
		return;
	}
	// A client that leaves by its own choice does not go through ConnectionEnded, so the engine
	// hears of no network failure.
	Connection->bOpen = false;
	ReleaseConnection(Connection);
}

// Further calls do nothing. The server tells each client why and closes its connection directly,
// without ConnectionEnded, so players are not logged out through the game mode here.
void UNetDriver::Shutdown()
{
	if (bShutDown)
	{
		return;
	}
	if (bIsServer)
	{
		const TArray<TObjectPtr<UNetConnection>> Connections = ClientConnections;
		for (UNetConnection* Connection : Connections)
		{
			FString Text("The server shut down");
			Send(Connection, MakeMessage(EMessage::Close, [&](FArchive& Ar) { Ar << Text; }));
			if (FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent())
			{
				Network->Close(Connection->ConnectionId);
			}
			Connection->bOpen = false;
			ReleaseConnection(Connection);
		}
		ClientConnections.Reset();
		if (FSimulatedNetwork* Network = FSimulatedNetwork::GetCurrent())
		{
			// Connections made but not taken yet are refused.
			for (const uint32 Id : Network->AcceptConnections(Address))
			{
				Network->Close(Id);
				Network->Release(Id, true);
			}
			Network->StopListening(Address, FProcessContext::Current().GetName());
		}
	}
	else if (ServerConnection)
	{
		CloseConnection(ServerConnection, FString("The client left"));
	}
	// From here on TickDispatch and SendCall return early, and with the maps emptied no actor
	// number resolves any more.
	bShutDown = true;
	ActorsById.Reset();
	IdsByActor.Reset();
	UE_LOG(LogNet, Log, "%s at %s shut down", *NetDriverName.ToString(), *Address);
}

// The driver creates its connections with itself as outer, which is what makes this lookup work;
// any other outer gives null.
UNetDriver* UNetConnection::GetDriver() const
{
	return Cast<UNetDriver>(GetOuter());
}

APlayerController* UNetConnection::GetPlayerController() const
{
	return PlayerController.Get();
}
