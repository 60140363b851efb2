/*
 * Maps account ids to a link and a user in a hash table with linear probing, where an invalid id
 * marks a free slot. Probe loops end only at a match or a free slot, so the table must never fill
 * up.
 */
#include "KnownOnlineUserIndex.h"

void FKnownOnlineUserIndex::Add(const UE::Online::FAccountId& AccountId, UOnlineUserBackendLink* Link, UOnlineUserInfo* User)
{
	if (!AccountId.IsValid())
	{
		return;
	}
	// At most three quarters full, so that probes stay short.
	if (static_cast<size_t>(NumEntries + 1) * 4 > Entries.size() * 3)
	{
		// With 16 slots the 13th entry grows the table, as 13 * 4 = 52 exceeds 48. An empty table
		// grows here too.
		Grow();
	}
	for (size_t Slot = SlotOf(AccountId);; Slot = (Slot + 1) & Mask())
	{
		FEntry& Entry = Entries[Slot];
		if (Entry.AccountId == AccountId)
		{
			Entry.Link = Link;
			Entry.User = User;
			return;
		}
		if (!Entry.AccountId.IsValid())
		{
			Entry = FEntry{AccountId, Link, User};
			++NumEntries;
			return;
		}
	}
}

void FKnownOnlineUserIndex::Remove(const UE::Online::FAccountId& AccountId)
{
	if (Entries.empty() || !AccountId.IsValid())
	{
		return;
	}
	size_t Slot = SlotOf(AccountId);
	while (!(Entries[Slot].AccountId == AccountId))
	{
		if (!Entries[Slot].AccountId.IsValid())
		{
			return;
		}
		Slot = (Slot + 1) & Mask();
	}
	// Shift back the entries after it that probed past it, so that no probe stops early.
	size_t Hole = Slot;
	for (size_t Next = (Hole + 1) & Mask(); Entries[Next].AccountId.IsValid(); Next = (Next + 1) & Mask())
	{
		const size_t Home = SlotOf(Entries[Next].AccountId);
		// Cyclic test: with the hole at 15 and Next at 1, home 0 stays but home 15 moves.
		const bool bHomeBetween = Hole <= Next ? (Hole < Home && Home <= Next) : (Hole < Home || Home <= Next);
		if (!bHomeBetween)
		{
			Entries[Hole] = Entries[Next];
			Hole = Next;
		}
	}
	Entries[Hole] = FEntry();
	--NumEntries;
}

void FKnownOnlineUserIndex::Reset()
{
	Entries.clear();
	NumEntries = 0;
}

void FKnownOnlineUserIndex::Grow()
{
	std::vector<FEntry> Old = std::move(Entries);
	Entries.assign(Old.empty() ? 16 : Old.size() * 2, FEntry());
	// Add counts the entries again as they are rehashed.
	NumEntries = 0;
	for (const FEntry& Entry : Old)
	{
		if (Entry.AccountId.IsValid())
		{
			Add(Entry.AccountId, Entry.Link, Entry.User);
		}
	}
}
