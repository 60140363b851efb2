#pragma once

#include "CoreMinimal.h"

// A player's online account id as the game framework carries it: the number of the online
// services type that issued it and the id's replication bytes, opaque here. The online services
// layer converts its account ids to and from this form. Empty bytes mean no id.
struct FUniqueNetIdRepl
{
	FUniqueNetIdRepl() = default;
	FUniqueNetIdRepl(uint8 InOnlineServicesType, TArray<uint8> InReplicationData)
		: OnlineServicesType(InOnlineServicesType), ReplicationData(std::move(InReplicationData))
	{
	}

	bool IsValid() const { return !ReplicationData.IsEmpty(); }
	uint8 GetOnlineServicesType() const { return OnlineServicesType; }
	const TArray<uint8>& GetReplicationData() const { return ReplicationData; }
	void Reset()
	{
		OnlineServicesType = 0;
		ReplicationData.Reset();
	}
	// Upper-case hexadecimal of the type byte followed by the bytes; "INVALID" without an id.
	FString ToString() const;

	friend bool operator==(const FUniqueNetIdRepl& A, const FUniqueNetIdRepl& B)
	{
		return A.IsValid() == B.IsValid() && (!A.IsValid() || (A.OnlineServicesType == B.OnlineServicesType && A.ReplicationData == B.ReplicationData));
	}
	friend uint32 GetTypeHash(const FUniqueNetIdRepl& Id) { return Id.IsValid() ? HashCombine(GetTypeHash(Id.OnlineServicesType), GetTypeHash(Id.ReplicationData)) : 0; }

private:
	uint8 OnlineServicesType = 0;
	TArray<uint8> ReplicationData;
};
