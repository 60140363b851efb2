#pragma once

#include "CoreUObject.h"

class AActor;
class APlayerController;
class FSimulatedNetwork;
class UNetConnection;
struct FReflectedFunction;

namespace UE::Net
{
	class IRemoteCallObserver;
}

// The network of one world: a listen server's driver accepts client connections at the process's
// address; a client's driver holds its one connection to the server. Which class a travel uses
// comes from GEngine->NetDriverDefinitions (the "GameNetDriver" entry); UIpNetDriver is the one
// this engine has, and it is found by the short name of a configured class path
// ("/Script/<AnyPackage>.IpNetDriver").
//
// Traffic is bytes only (processes share no objects), delivered in the frame's network step in
// the order sent per connection. Only player controllers are replicated, each to its owning
// client, with their replicated components; remote functions: Net/RemoteCall.h.
class UNetDriver : public UObject
{
	DECLARE_UCLASS(UNetDriver, UObject)
public:
	UNetDriver();

	// "GameNetDriver".
	FName NetDriverName;

	bool IsServer() const { return bIsServer; }
	UWorld* GetWorld() const override;
	// The client's connection to its server; null on a server.
	UNetConnection* GetServerConnection() const { return ServerConnection.Get(); }
	// The server's open client connections, in the order they connected.
	const TArray<TObjectPtr<UNetConnection>>& GetClientConnections() const { return ClientConnections; }
	// "Host:7777" for a listen server, the server's address for a client.
	const FString& GetAddress() const { return Address; }

	// Starts listening at Address ("host:port") for World; false, with a Warning, when another
	// process listens there or the process is not on a network.
	bool InitListen(UWorld* InWorld, const FString& InAddress);
	// Takes over the network's connection ConnectionId to the server at InAddress for World, and
	// logs the world's first local player in with its preferred unique id and Options.
	void InitConnect(UWorld* InWorld, uint32 ConnectionId, const FString& InAddress, const FString& Options);

	// The frame's network step: runs what arrived on every connection.
	void TickDispatch();
	// Closes every connection (the world is going): clients log out on the server, a server's
	// clients lose their connection.
	void Shutdown();
	// A listen server that travels to a map where it listens again: its clients follow, each
	// connecting again once the new map is loaded (their connections close without a failure).
	void NotifyServerTravel();
	// Closes one connection: a server logs that player out and tells its client.
	void CloseConnection(UNetConnection* Connection, const FString& Reason);

	// The id this side knows Actor by on the wire; 0 when it has none.
	uint32 FindActorId(const AActor* Actor) const;
	// The packet of one remote call, as a peer sends it (for tests and fuzzing of the receiver).
	static TArray<uint8> MakeCallPacket(uint32 ActorId, FName ComponentName, FName FunctionName, const TArray<uint8>& ArgumentBytes);

	// While the game mode logs a remote player in: that player's connection.
	UNetConnection* GetLoggingInConnection() const { return LoggingInConnection.Get(); }

	// Internal, for the remote-call path.
	bool SendCall(UNetConnection* Connection, AActor* Actor, FName ComponentName, FName FunctionName, TArray<uint8>&& ArgumentBytes);

private:
	friend class UNetConnection;
	void HandleMessage(FSimulatedNetwork& Network, UNetConnection* Connection, const TArray<uint8>& Bytes);
	void HandleLogin(UNetConnection* Connection, FArchive& Ar);
	void HandleSpawnController(FArchive& Ar);
	void HandleAddComponents(FArchive& Ar);
	void HandleCall(FSimulatedNetwork& Network, UNetConnection* Connection, FArchive& Ar);
	void TraceCall(UE::Net::IRemoteCallObserver& Observer, FSimulatedNetwork& Network, const UNetConnection* Connection, const AActor& Actor, FName ComponentName,
		const FReflectedFunction& Function, FArchive& Ar) const;
	void HandleClose(UNetConnection* Connection, FArchive& Ar);
	void HandleServerTravel(FArchive& Ar);
	void AcceptConnections();
	// The connection ended (closed by the other end or lost): a server logs its player out, a
	// client takes the network-failure path.
	void ConnectionEnded(UNetConnection* Connection, bool bLost, const FString& Reason);
	void ReleaseConnection(UNetConnection* Connection);
	bool Send(UNetConnection* Connection, TArray<uint8>&& Bytes);
	uint32 OpenActor(UNetConnection* Connection, AActor* Actor);
	void AnnounceNewComponents(UNetConnection* Connection, AActor* Actor, uint32 ActorId);

	TWeakObjectPtr<UWorld> World;
	TWeakObjectPtr<UNetConnection> LoggingInConnection;
	TObjectPtr<UNetConnection> ServerConnection;
	TArray<TObjectPtr<UNetConnection>> ClientConnections;
	FString Address;
	// Actor ids of this side: on a server the ids it gave out, on a client the server's ids.
	TMap<uint32, TWeakObjectPtr<AActor>> ActorsById;
	TMap<const AActor*, uint32> IdsByActor;
	uint32 NextActorId = 1;
	bool bIsServer = false;
	bool bShutDown = false;
	// On a client: the server travels, so its closing the connection is expected.
	bool bFollowingServerTravel = false;
};

// The simulated IP driver.
class UIpNetDriver : public UNetDriver
{
	DECLARE_UCLASS(UIpNetDriver, UNetDriver)
};

// One end of a connection between two processes.
class UNetConnection : public UObject
{
	DECLARE_UCLASS(UNetConnection, UObject)
public:
	UNetDriver* GetDriver() const;
	// The network's id of the connection (both ends share it).
	uint32 GetConnectionId() const { return ConnectionId; }
	// The other end's address: its process address.
	const FString& GetRemoteAddress() const { return RemoteAddress; }
	bool IsOpen() const { return bOpen; }
	// On a server: the controller spawned for this connection's player.
	APlayerController* GetPlayerController() const;

private:
	friend class UNetDriver;

	struct FOpenActor
	{
		TSet<FName> AnnouncedComponents;
	};

	uint32 ConnectionId = 0;
	FString RemoteAddress;
	TWeakObjectPtr<APlayerController> PlayerController;
	TMap<uint32, FOpenActor> OpenActors;
	bool bOpen = false;
};
