#pragma once

#include "Online/CoreOnline.h"

#include <vector>

class UOnlineUserBackendLink;
class UOnlineUserInfo;

// The registry's known accounts in one flat table: the account's registered link and that link's
// online user, found with one probe of contiguous memory instead of two map look-ups. It only
// caches what the registry's maps say; whoever changes what they map forgets the account here
// (or everything, where the account is not at hand).
class FKnownOnlineUserIndex
{
public:
	struct FEntry
	{
		UE::Online::FAccountId AccountId;
		UOnlineUserBackendLink* Link = nullptr;
		UOnlineUserInfo* User = nullptr;
	};

	// Null when the account is not cached.
	const FEntry* Find(const UE::Online::FAccountId& AccountId) const
	{
		if (Entries.empty() || !AccountId.IsValid())
		{
			return nullptr;
		}
		for (size_t Slot = SlotOf(AccountId);; Slot = (Slot + 1) & Mask())
		{
			const FEntry& Entry = Entries[Slot];
			if (Entry.AccountId == AccountId)
			{
				return &Entry;
			}
			if (!Entry.AccountId.IsValid())
			{
				return nullptr;
			}
		}
	}

	void Add(const UE::Online::FAccountId& AccountId, UOnlineUserBackendLink* Link, UOnlineUserInfo* User);
	void Remove(const UE::Online::FAccountId& AccountId);
	void Reset();
	int32 Num() const { return NumEntries; }

private:
	size_t Mask() const { return Entries.size() - 1; }
	size_t SlotOf(const UE::Online::FAccountId& AccountId) const
	{
		// Fibonacci hashing: handles are numbered in order, and neighbours should not cluster.
		return static_cast<size_t>((static_cast<uint64>(GetTypeHash(AccountId)) * 0x9E3779B97F4A7C15ull) >> 32) & Mask();
	}
	void Grow();

	// A power-of-two number of slots, an invalid id marking a free one.
	std::vector<FEntry> Entries;
	int32 NumEntries = 0;
};
