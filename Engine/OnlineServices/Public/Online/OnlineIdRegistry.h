#pragma once

#include "Online/CoreOnline.h"

namespace UE::Online
{
	// The online id registry of one simulated process: it hands out the handles of the ids that
	// the process's services meet and turns ids into replication data and back. Replication data
	// names an account or session for every process of the run; handles do not. One numbering
	// serves every id of the process, so two ids with the same handle are the same id.
	//
	// Replication data of the in-memory services: an account is its cloud number in as few
	// little-endian bytes as it takes (1 to 8, the last one not zero); a session or lobby is its
	// cloud number in exactly 8 little-endian bytes (a lobby id of 1 is 01 00 00 00 00 00 00 00).
	class FOnlineIdRegistryRegistry
	{
	public:
		FOnlineIdRegistryRegistry();
		~FOnlineIdRegistryRegistry();
		FOnlineIdRegistryRegistry(const FOnlineIdRegistryRegistry&) = delete;
		FOnlineIdRegistryRegistry& operator=(const FOnlineIdRegistryRegistry&) = delete;

		// The registry of the current process.
		static FOnlineIdRegistryRegistry& Get();

		FString ToLogString(const FAccountId& Id) const;
		FString ToLogString(const FOnlineSessionId& Id) const;
		FString ToLogString(const FOnlineLobbyId& Id) const;

		// Empty for an invalid id or one this process's registry did not issue.
		TArray<uint8> ToReplicationData(const FAccountId& Id) const;
		TArray<uint8> ToReplicationData(const FOnlineSessionId& Id) const;
		TArray<uint8> ToReplicationData(const FOnlineLobbyId& Id) const;

		// The invalid id for bytes that name no account (session, lobby) of those services.
		FAccountId ToAccountId(EOnlineServices Services, const TArray<uint8>& ReplicationData);
		FOnlineSessionId ToSessionId(EOnlineServices Services, const TArray<uint8>& ReplicationData);
		FOnlineLobbyId ToLobbyId(EOnlineServices Services, const TArray<uint8>& ReplicationData);

		// For the services implementation: the id of a cloud number in this process, and back.
		FAccountId FindOrAddAccountId(EOnlineServices Services, uint64 Key);
		FOnlineSessionId FindOrAddSessionId(EOnlineServices Services, uint64 Key);
		FOnlineLobbyId FindOrAddLobbyId(EOnlineServices Services, uint64 Key);
		// 0 for an id this registry did not issue.
		uint64 FindKey(const FAccountId& Id) const;
		uint64 FindKey(const FOnlineSessionId& Id) const;
		uint64 FindKey(const FOnlineLobbyId& Id) const;

	private:
		struct FImpl;
		TUniquePtr<FImpl> Impl;
	};
}
