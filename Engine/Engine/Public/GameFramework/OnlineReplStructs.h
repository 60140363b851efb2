#pragma once

#include "CoreMinimal.h"

// A player's online id as the game framework carries it: either an account id of the online
// services (the number of the services type that issued it and the id's replication bytes, which
// the online services layer converts back into its account id), or an id of another kind (a legacy
// subsystem's, named by its type), whose bytes never name an online-services account. The bytes
// are opaque here; empty bytes mean no id.
struct FUniqueNetIdRepl
{
	FUniqueNetIdRepl() = default;
	// An online-services account id.
	FUniqueNetIdRepl(uint8 InOnlineServicesType, TArray<uint8> InReplicationData)
		: OnlineServicesType(InOnlineServicesType), ReplicationData(std::move(InReplicationData)), bOnlineServicesId(true)
	{
	}
	// An id of another kind.
	static FUniqueNetIdRepl MakeOtherId(FName InType, TArray<uint8> InData)
	{
		FUniqueNetIdRepl Id;
		Id.OtherType = InType;
		Id.ReplicationData = std::move(InData);
		return Id;
	}

	bool IsValid() const { return !ReplicationData.IsEmpty(); }
	// A valid id that holds an online-services account id.
	bool IsOnlineServicesId() const { return IsValid() && bOnlineServicesId; }
	uint8 GetOnlineServicesType() const { return OnlineServicesType; }
	// The type of an id of another kind; None for an online-services id.
	FName GetOtherType() const { return OtherType; }
	const TArray<uint8>& GetReplicationData() const { return ReplicationData; }
	void Reset() { *this = FUniqueNetIdRepl(); }
	// Online-services id: upper-case hexadecimal of the type byte followed by the bytes. Another
	// kind: its type, ':' and the bytes in upper-case hexadecimal. "INVALID" without an id.
	FString ToString() const;

	friend bool operator==(const FUniqueNetIdRepl& A, const FUniqueNetIdRepl& B)
	{
		if (A.IsValid() != B.IsValid())
		{
			return false;
		}
		return !A.IsValid()
			|| (A.bOnlineServicesId == B.bOnlineServicesId && A.OnlineServicesType == B.OnlineServicesType && A.OtherType == B.OtherType && A.ReplicationData == B.ReplicationData);
	}
	friend uint32 GetTypeHash(const FUniqueNetIdRepl& Id) { return Id.IsValid() ? HashCombine(GetTypeHash(Id.OnlineServicesType), GetTypeHash(Id.ReplicationData)) : 0; }

private:
	uint8 OnlineServicesType = 0;
	FName OtherType;
	TArray<uint8> ReplicationData;
	bool bOnlineServicesId = false;
};
