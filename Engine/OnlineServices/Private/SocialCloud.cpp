/*
 * Keeps, per local account, this process's own view of the friend and blocked lists that the cloud
 * holds. The two queries fill that view from the account's cloud record, and the getters take list
 * membership from it alone, so a getter fails with InvalidState until its query has succeeded for
 * that account. Later changes come in through NotifyRelationshipChanged, which posts an event to
 * the endpoints where the account is signed in; the event patches the lists and then broadcasts.
 */
#include "SocialCloud.h"

namespace UE::Online
{
	const TCHAR* LexToString(ERelationship Value)
	{
		switch (Value)
		{
		case ERelationship::Friend: return TEXT("Friend");
		case ERelationship::NotFriend: return TEXT("NotFriend");
		case ERelationship::InviteSent: return TEXT("InviteSent");
		case ERelationship::InviteReceived: return TEXT("InviteReceived");
		case ERelationship::Blocked: return TEXT("Blocked");
		}
		// Reached only by a value outside the cases above, such as a bad cast.
		return TEXT("Invalid");
	}

	// Tries the names from LexToString without regard to case, so "friend" gives Friend. An
	// unknown or null string leaves OutValue as it was, so the caller must set it beforehand to
	// notice a failed parse.
	void LexFromString(ERelationship& OutValue, const TCHAR* InStr)
	{
		for (const ERelationship Value : {ERelationship::Friend, ERelationship::NotFriend, ERelationship::InviteSent, ERelationship::InviteReceived, ERelationship::Blocked})
		{
			if (InStr && FCString::Stricmp(LexToString(Value), InStr) == 0)
			{
				OutValue = Value;
				return;
			}
		}
	}

	// Patches only lists that a query has already created. Find is used rather than FindOrAdd
	// because a list started from one event would hold a single entry, and the getter would then
	// return it as the full answer instead of asking for a query.
	void FSocialCloud::ApplyRelationship(uint64 LocalKey, uint64 RemoteKey, ERelationship New)
	{
		if (TMap<uint64, ERelationship>* Friends = KnownFriends.Find(LocalKey))
		{
			if (IsFriendListEntry(New))
			{
				Friends->Add(RemoteKey, New);
			}
			else
			{
				Friends->Remove(RemoteKey);
			}
		}
		if (TSet<uint64>* Blocked = KnownBlocked.Find(LocalKey))
		{
			// The blocked set follows one value only: a change to Blocked adds the key, and a
			// change to anything else, NotFriend for instance, takes it out.
			if (New == ERelationship::Blocked)
			{
				Blocked->Add(RemoteKey);
			}
			else
			{
				Blocked->Remove(RemoteKey);
			}
		}
	}

	TOnlineAsyncOpHandle<FQueryFriends> FSocialCloud::QueryFriends(FQueryFriends::Params&& Params)
	{
		return Services.RunAsync<FQueryFriends>(Services.LocalAccountSummary(Params.LocalAccountId),
			[this, Params = std::move(Params)](FCallEffects& Effects) -> TOnlineResult<FQueryFriends>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const FCloudAccount& Account = *Services.GetProvider()->FindAccount(LocalKey);
			TMap<uint64, ERelationship>& Current = KnownFriends.FindOrAdd(LocalKey);
			// The old list is moved aside and Current is filled again from the cloud, so friends
			// the cloud no longer lists drop out. Previous is kept to work out the old side of
			// each event.
			const TMap<uint64, ERelationship> Previous = std::move(Current);
			for (const std::pair<const uint64, uint64>& Entry : Account.FriendListKeysByOrder)
			{
				// The map is keyed by order; its value is the friend's account key.
				Current.Add(Entry.second, Account.GetRelationship(Entry.second));
			}

			// The list arrives as relationship events, before the query completes.
			Effects.bOwnEventsFirst = true;
			// The outer lambda runs at once and may hold Effects by reference. The inner one is
			// stored and runs after this handler's locals are gone, so it copies the keys and both
			// relationships.
			auto AddEvent = [this, &Effects, LocalKey](uint64 RemoteKey, ERelationship Old, ERelationship New)
			{
				Effects.OwnEvents.Add([this, LocalKey, RemoteKey, Old, New]
				{
					RelationshipUpdated.Broadcast(FRelationshipUpdated{Services.ToAccountId(LocalKey), Services.ToAccountId(RemoteKey), Old, New});
				});
			};
			for (const TPair<uint64, ERelationship>& Pair : Current)
			{
				const ERelationship* Was = Previous.Find(Pair.Key);
				// Entries that did not change are announced too. On a first query a friend is
				// reported as NotFriend to Friend; on a repeat query the same friend is reported
				// as Friend to Friend.
				AddEvent(Pair.Key, Was ? *Was : ERelationship::NotFriend, Pair.Value);
			}
			// Second pass for what the first cannot see: keys that were known before but are
			// missing from the new list are reported as going to NotFriend.
			for (const TPair<uint64, ERelationship>& Pair : Previous)
			{
				if (!Current.Contains(Pair.Key))
				{
					AddEvent(Pair.Key, Pair.Value, ERelationship::NotFriend);
				}
			}
			return FQueryFriends::Result{};
		});
	}

	TOnlineResult<FGetFriends> FSocialCloud::GetFriends(FGetFriends::Params&& Params) const
	{
		return Services.RunSync<FGetFriends>(Services.LocalAccountSummary(Params.LocalAccountId), [&]() -> TOnlineResult<FGetFriends>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const TMap<uint64, ERelationship>* Friends = KnownFriends.Find(LocalKey);
			// Null means the list was never queried. A queried account without friends has an
			// empty map and gets an empty result, not an error.
			if (!Friends)
			{
				return Errors::InvalidState().WithDetails(FString(TEXT("query the friends first")));
			}
			FGetFriends::Result Result;
			const FCloudProvider& Provider = *Services.GetProvider();
			for (const TPair<uint64, ERelationship>& Pair : *Friends)
			{
				TSharedRef<FFriend> Friend = MakeShared<FFriend>();
				Friend->FriendId = Services.ToAccountId(Pair.Key);
				// Names are read from the cloud record at call time, not from the query. If the
				// record is not found, the entry is still returned with its id and relationship,
				// and the names keep their defaults.
				if (const FCloudAccount* Account = Provider.FindAccount(Pair.Key))
				{
					Friend->DisplayName = Account->DisplayName;
					Friend->Nickname = Account->DisplayName;
				}
				Friend->Relationship = Pair.Value;
				Result.Friends.Add(Friend);
			}
			return Result;
		});
	}

	TOnlineAsyncOpHandle<FQueryBlockedUsers> FSocialCloud::QueryBlockedUsers(FQueryBlockedUsers::Params&& Params)
	{
		return Services.RunAsync<FQueryBlockedUsers>(Services.LocalAccountSummary(Params.LocalAccountId),
			[this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FQueryBlockedUsers>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			TSet<uint64> Blocked;
			for (const std::pair<const uint64, uint64>& Entry : Services.GetProvider()->FindAccount(LocalKey)->BlockedKeysByOrder)
			{
				Blocked.Add(Entry.second);
			}
			// Replaces an earlier set as a whole, so accounts unblocked since then disappear.
			// Unlike QueryFriends, this raises no relationship events.
			KnownBlocked.Add(LocalKey, std::move(Blocked));
			return FQueryBlockedUsers::Result{};
		});
	}

	TOnlineResult<FGetBlockedUsers> FSocialCloud::GetBlockedUsers(FGetBlockedUsers::Params&& Params) const
	{
		return Services.RunSync<FGetBlockedUsers>(Services.LocalAccountSummary(Params.LocalAccountId), [&]() -> TOnlineResult<FGetBlockedUsers>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const TSet<uint64>* Blocked = KnownBlocked.Find(LocalKey);
			if (!Blocked)
			{
				return Errors::InvalidState().WithDetails(FString(TEXT("query the blocked users first")));
			}
			FGetBlockedUsers::Result Result;
			for (const uint64 Key : *Blocked)
			{
				Result.BlockedUsers.Add(Services.ToAccountId(Key));
			}
			return Result;
		});
	}

	void FSocialCloud::NotifyRelationshipChanged(FOnlineCloudState& Cloud, FName Provider, uint64 LocalKey, uint64 RemoteKey, ERelationship Old, ERelationship New)
	{
		for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : Cloud.GetEndpoints(Provider))
		{
			if (!Endpoint->IsLocalUser(LocalKey))
			{
				continue;
			}
			Cloud.PostEvent(*Endpoint, [LocalKey, RemoteKey, Old, New](FOnlineServicesCloud& Target)
			{
				// Checked again when the event runs, since the account may have signed out of the
				// target after the event was posted.
				if (!Target.IsLocalUser(LocalKey))
				{
					return;
				}
				FSocialCloud& Social = Target.GetSocial();
				// The lists are patched before the broadcast, so a listener that calls GetFriends
				// or GetBlockedUsers from its handler sees the new relationship.
				Social.ApplyRelationship(LocalKey, RemoteKey, New);
				Social.BroadcastRelationshipUpdated(FRelationshipUpdated{Target.ToAccountId(LocalKey), Target.ToAccountId(RemoteKey), Old, New});
			});
		}
	}
}
