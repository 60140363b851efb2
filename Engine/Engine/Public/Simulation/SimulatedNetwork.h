#pragma once

#include "CoreMinimal.h"

#include <deque>
#include <memory>

namespace UE::Net
{
	class IRemoteCallObserver;
}

// The wire between the processes of one FSimulation: who listens at which address, and the
// connections with their queues of bytes in each direction. It holds no objects of any process.
//
// Faults a test can dial: an address that cannot be reached, a delivery delayed by a number of
// frames, and a connection dropped without either end closing it.
class FSimulatedNetwork
{
public:
	struct FPacket
	{
		TArray<uint8> Bytes;
		// The first simulation frame in which the receiver may take it.
		int64 DeliverFrame = 0;
	};

	struct FConnection
	{
		uint32 Id = 0;
		FString ServerProcess;
		FString ClientProcess;
		FString ServerAddress;
		// The map the server had loaded when the client connected.
		FString ServerMap;
		std::deque<FPacket> ToServer;
		std::deque<FPacket> ToClient;
		bool bOpen = true;
		bool bAccepted = false;
		bool bServerReleased = false;
		bool bClientReleased = false;
	};

	// The network of the current process; null for a process outside a simulation's network.
	static FSimulatedNetwork* GetCurrent();
	// The current process's address: its FGameProcessParams::Address, or its name.
	static FString GetCurrentAddress();
	// Puts the current process on Network at Address (the process start-up does this).
	static void SetCurrent(FSimulatedNetwork* Network, const FString& Address);

	// Listening with MapURL loaded: false when another process listens at the address.
	bool Listen(const FString& Address, const FString& ProcessName, const FString& MapURL);
	void StopListening(const FString& Address, const FString& ProcessName);
	bool IsListening(const FString& Address) const;
	// A new open connection to the process listening at Address; 0 when nothing listens there or
	// the address is unreachable.
	uint32 Connect(const FString& Address, const FString& ClientProcessName);
	FConnection* FindConnection(uint32 Id);
	// The connections made to Address that its server has not taken yet, oldest first.
	TArray<uint32> AcceptConnections(const FString& Address);
	// Queues bytes from one end of the connection to the other; false once it is closed.
	bool Send(uint32 Id, bool bToServer, TArray<uint8>&& Bytes);
	// The next packet for that end that may be taken now; false when none is due.
	bool Receive(uint32 Id, bool bAtServer, TArray<uint8>& OutBytes);
	// Marks the connection closed: nothing more is queued on it; what is already queued is still
	// delivered.
	void Close(uint32 Id);
	// One end is done with it; it goes once both are.
	void Release(uint32 Id, bool bServerEnd);

	// Faults.
	void SetUnreachable(const FString& Address, bool bUnreachable = true);
	// Packets sent from now on arrive that many frames later (0: in the receiver's next network
	// step).
	void SetDeliveryDelayFrames(int32 Frames) { DelayFrames = Frames < 0 ? 0 : Frames; }
	int32 GetDeliveryDelayFrames() const { return DelayFrames; }
	// Drops every connection of that client process at once, queued packets included; both ends
	// find it lost in their next network step. Answers how many were dropped.
	int32 DropConnections(const FString& ClientProcessName);
	// Whether the connection was dropped by the network rather than closed by one of its ends.
	bool WasDropped(uint32 Id) const;

	// Told of every remote call delivered on this network (Net/RemoteCallTrace.h); null for none.
	// The observer outlives its installation.
	void SetRemoteCallObserver(UE::Net::IRemoteCallObserver* Observer) { RemoteCallObserver = Observer; }
	UE::Net::IRemoteCallObserver* GetRemoteCallObserver() const { return RemoteCallObserver; }

	// The simulation frame, advanced by FSimulation before each frame.
	void SetFrame(int64 InFrame) { Frame = InFrame; }
	int64 GetFrame() const { return Frame; }
	int32 GetNumOpenConnections() const;

private:
	struct FListener
	{
		FString ProcessName;
		FString MapURL;
	};

	TMap<FString, FListener> Listeners;
	TSet<FString> Unreachable;
	TMap<uint32, std::unique_ptr<FConnection>> Connections;
	TSet<uint32> Dropped;
	uint32 NextConnectionId = 1;
	int32 DelayFrames = 0;
	int64 Frame = 0;
	UE::Net::IRemoteCallObserver* RemoteCallObserver = nullptr;
};
