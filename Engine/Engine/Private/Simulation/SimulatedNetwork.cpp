/*
 * Carries byte packets between simulated processes in memory. A server listens on an address,
 * Connect creates a record with one queue for each direction, AcceptConnections hands it to the
 * server, and Send and Receive move packets until both ends have called Release. Time is counted
 * in frames, which the owner of the network must advance. The static functions keep the current
 * process's network and address in its process context.
 */
#include "Simulation/SimulatedNetwork.h"

#include "EngineLogs.h"
#include "Misc/ProcessContext.h"

namespace
{
	// Which network the process is on, and its address there.
	struct FNetworkGlobal
	{
		FSimulatedNetwork* Network = nullptr;
		FString Address;
	};
}

// Null when SetCurrent has not run in this process, or was given no network.
FSimulatedNetwork* FSimulatedNetwork::GetCurrent()
{
	const FNetworkGlobal* Global = FProcessContext::Current().Find<FNetworkGlobal>();
	return Global ? Global->Network : nullptr;
}

// Without an explicit address the process name serves as one, so a process named "Host" is reached
// at "Host".
FString FSimulatedNetwork::GetCurrentAddress()
{
	const FNetworkGlobal* Global = FProcessContext::Current().Find<FNetworkGlobal>();
	return Global && !Global->Address.IsEmpty() ? Global->Address : FProcessContext::Current().GetName();
}

void FSimulatedNetwork::SetCurrent(FSimulatedNetwork* Network, const FString& Address)
{
	FNetworkGlobal& Global = FProcessContext::Current().Get<FNetworkGlobal>();
	Global.Network = Network;
	Global.Address = Address;
}

// An address belongs to one process at a time. That process may listen again to change the map,
// while another gets false.
bool FSimulatedNetwork::Listen(const FString& Address, const FString& ProcessName, const FString& MapURL)
{
	if (FListener* Existing = Listeners.Find(Address))
	{
		if (Existing->ProcessName != ProcessName)
		{
			return false;
		}
		Existing->MapURL = MapURL;
		return true;
	}
	Listeners.Add(Address, FListener{ProcessName, MapURL});
	return true;
}

// Another process's listener is left alone, and connections already made carry on, since they hold
// their own copy of the server's details.
void FSimulatedNetwork::StopListening(const FString& Address, const FString& ProcessName)
{
	const FListener* Existing = Listeners.Find(Address);
	if (Existing && Existing->ProcessName == ProcessName)
	{
		Listeners.Remove(Address);
	}
}

bool FSimulatedNetwork::IsListening(const FString& Address) const
{
	return Listeners.Contains(Address);
}

// Returns 0 when nobody listens at the address or it is marked unreachable.
uint32 FSimulatedNetwork::Connect(const FString& Address, const FString& ClientProcessName)
{
	const FListener* Server = Listeners.Find(Address);
	if (!Server || Unreachable.Contains(Address))
	{
		return 0;
	}
	auto Connection = std::make_unique<FConnection>();
	Connection->Id = NextConnectionId++;
	Connection->ServerProcess = Server->ProcessName;
	Connection->ServerMap = Server->MapURL;
	Connection->ClientProcess = ClientProcessName;
	Connection->ServerAddress = Address;
	// Taken before the pointer is moved into the map.
	const uint32 Id = Connection->Id;
	Connections.Add(Id, std::move(Connection));
	return Id;
}

FSimulatedNetwork::FConnection* FSimulatedNetwork::FindConnection(uint32 Id)
{
	std::unique_ptr<FConnection>* Found = Connections.Find(Id);
	return Found ? Found->get() : nullptr;
}

// Reports a connection once, as bAccepted is set on the way. Openness is not tested, so one that
// closed before being accepted is handed over too.
TArray<uint32> FSimulatedNetwork::AcceptConnections(const FString& Address)
{
	TArray<uint32> Accepted;
	for (TPair<uint32, std::unique_ptr<FConnection>>& Entry : Connections)
	{
		FConnection& Connection = *Entry.Value;
		if (!Connection.bAccepted && Connection.ServerAddress == Address)
		{
			Connection.bAccepted = true;
			Accepted.Add(Connection.Id);
		}
	}
	return Accepted;
}

// Stamps the packet with the frame from which it may be read: sent in frame 10 with a delay of 3,
// it is readable from frame 13. Bytes is moved from only if the connection is open.
bool FSimulatedNetwork::Send(uint32 Id, bool bToServer, TArray<uint8>&& Bytes)
{
	FConnection* Connection = FindConnection(Id);
	if (!Connection || !Connection->bOpen)
	{
		return false;
	}
	(bToServer ? Connection->ToServer : Connection->ToClient).push_back(FPacket{std::move(Bytes), Frame + DelayFrames});
	return true;
}

// Openness is not tested, so packets sent before Close can still be read out. False means nothing
// is due yet or the id is unknown.
bool FSimulatedNetwork::Receive(uint32 Id, bool bAtServer, TArray<uint8>& OutBytes)
{
	FConnection* Connection = FindConnection(Id);
	if (!Connection)
	{
		return false;
	}
	std::deque<FPacket>& Queue = bAtServer ? Connection->ToServer : Connection->ToClient;
	// In order: a delayed packet holds back the ones behind it.
	if (Queue.empty() || Queue.front().DeliverFrame > Frame)
	{
		return false;
	}
	OutBytes = std::move(Queue.front().Bytes);
	Queue.pop_front();
	return true;
}

void FSimulatedNetwork::Close(uint32 Id)
{
	if (FConnection* Connection = FindConnection(Id))
	{
		Connection->bOpen = false;
	}
}

// The first end to release closes the connection for both; the record goes when the second one
// does. An end that never releases keeps it in the map.
void FSimulatedNetwork::Release(uint32 Id, bool bServerEnd)
{
	FConnection* Connection = FindConnection(Id);
	if (!Connection)
	{
		return;
	}
	Connection->bOpen = false;
	(bServerEnd ? Connection->bServerReleased : Connection->bClientReleased) = true;
	if (Connection->bServerReleased && Connection->bClientReleased)
	{
		Connections.Remove(Id);
		// The drop mark goes with the record, so WasDropped answers false from here on.
		Dropped.Remove(Id);
	}
}

// Affects new calls to Connect; existing connections keep working.
void FSimulatedNetwork::SetUnreachable(const FString& Address, bool bUnreachable)
{
	if (bUnreachable)
	{
		Unreachable.Add(Address);
	}
	else
	{
		Unreachable.Remove(Address);
	}
}

// Acts as a lost link on the connections this process opened as a client. Unlike Close it discards
// the packets in flight both ways and marks the id for WasDropped. The records stay until both
// ends release them.
int32 FSimulatedNetwork::DropConnections(const FString& ClientProcessName)
{
	int32 NumDropped = 0;
	for (TPair<uint32, std::unique_ptr<FConnection>>& Entry : Connections)
	{
		FConnection& Connection = *Entry.Value;
		if (Connection.ClientProcess == ClientProcessName && Connection.bOpen)
		{
			Connection.bOpen = false;
			Connection.ToServer.clear();
			Connection.ToClient.clear();
			Dropped.Add(Connection.Id);
			++NumDropped;
		}
	}
	if (NumDropped > 0)
	{
		UE_LOG(LogNet, Log, "Network: dropped %d connection(s) of %s", NumDropped, *ClientProcessName);
	}
	return NumDropped;
}

bool FSimulatedNetwork::WasDropped(uint32 Id) const
{
	return Dropped.Contains(Id);
}

int32 FSimulatedNetwork::GetNumOpenConnections() const
{
	int32 Count = 0;
	for (const TPair<uint32, std::unique_ptr<FConnection>>& Entry : Connections)
	{
		Count += Entry.Value->bOpen ? 1 : 0;
	}
	return Count;
}
