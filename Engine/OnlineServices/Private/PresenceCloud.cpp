/*
 * Publishes account presence to the cloud and spreads changes to the processes that listen for
 * them. Updates write the presence stored in the cloud account and then call
 * NotifyPresenceChanged, which works out what others may see and posts an event to the provider's
 * endpoints that listen to that account. The event refreshes the receiving side's Cache and then
 * raises the update for its listening local accounts. QueryPresence fills the same Cache and adds
 * listeners, while GetCachedPresence reads the Cache alone. Cache and Listeners use cloud account
 * keys, because ids belong to one process.
 */
#include "PresenceCloud.h"

namespace UE::Online
{
	const TCHAR* LexToString(EUserPresenceStatus Value)
	{
		switch (Value)
		{
		case EUserPresenceStatus::Offline: return TEXT("Offline");
		case EUserPresenceStatus::Online: return TEXT("Online");
		case EUserPresenceStatus::Away: return TEXT("Away");
		case EUserPresenceStatus::ExtendedAway: return TEXT("ExtendedAway");
		case EUserPresenceStatus::DoNotDisturb: return TEXT("DoNotDisturb");
		case EUserPresenceStatus::Unknown: return TEXT("Unknown");
		}
		// Reached by a value outside the enumerators above, such as a bad cast. With no default
		// label, compilers can warn when a new enumerator is not handled.
		return TEXT("Invalid");
	}

	const TCHAR* LexToString(EUserPresenceJoinability Value)
	{
		switch (Value)
		{
		case EUserPresenceJoinability::Public: return TEXT("Public");
		case EUserPresenceJoinability::FriendsOnly: return TEXT("FriendsOnly");
		case EUserPresenceJoinability::InviteOnly: return TEXT("InviteOnly");
		case EUserPresenceJoinability::Private: return TEXT("Private");
		case EUserPresenceJoinability::Unknown: return TEXT("Unknown");
		}
		return TEXT("Invalid");
	}

	const TCHAR* LexToString(EUserPresenceGameStatus Value)
	{
		switch (Value)
		{
		case EUserPresenceGameStatus::PlayingThisGame: return TEXT("PlayingThisGame");
		case EUserPresenceGameStatus::PlayingOtherGame: return TEXT("PlayingOtherGame");
		case EUserPresenceGameStatus::Unknown: return TEXT("Unknown");
		}
		return TEXT("Invalid");
	}

	namespace
	{
		// Writes just the parts that are set, for the call summary. Setting the status to Away,
		// property mode to duo and removing score gives "Status=Away +mode=duo -score".
		FString DescribeUpdate(const FPresenceUpdate& Update)
		{
			FString Out;
			auto Part = [&Out](const FString& Text)
			{
				Out += Out.IsEmpty() ? FString() : FString(TEXT(" "));
				Out += Text;
			};
			if (Update.Status.IsSet())
			{
				Part(FString::Printf("Status=%s", LexToString(*Update.Status)));
			}
			if (Update.Joinability.IsSet())
			{
				Part(FString::Printf("Joinability=%s", LexToString(*Update.Joinability)));
			}
			if (Update.GameStatus.IsSet())
			{
				Part(FString::Printf("GameStatus=%s", LexToString(*Update.GameStatus)));
			}
			if (Update.StatusString.IsSet())
			{
				// The first star unwraps the optional, the second turns the string into the
				// characters that Printf expects.
				Part(FString::Printf("StatusString=%s", **Update.StatusString));
			}
			if (Update.RichPresenceString.IsSet())
			{
				Part(FString::Printf("RichPresenceString=%s", **Update.RichPresenceString));
			}
			for (const TPair<FString, FString>& Pair : Update.UpdatedProperties)
			{
				Part(FString::Printf("+%s=%s", *Pair.Key, *Pair.Value));
			}
			for (const FString& Key : Update.RemovedProperties)
			{
				Part(FString::Printf("-%s", *Key));
			}
			return Out;
		}
	}

	// What others may see of an account: its stored presence while the cloud counts it as logged
	// in, otherwise a blank one marked Offline. The stored presence itself is not changed here.
	FCloudPresence FPresenceCloud::GetEffectivePresence(const FOnlineCloudState& Cloud, FName Provider, const FCloudAccount& Account, bool& bOutOnline)
	{
		bOutOnline = Cloud.IsLoggedIn(Provider, Account.Key);
		if (bOutOnline)
		{
			return Account.Presence;
		}
		FCloudPresence Offline;
		Offline.Status = EUserPresenceStatus::Offline;
		Offline.Joinability = EUserPresenceJoinability::Unknown;
		Offline.GameStatus = EUserPresenceGameStatus::Unknown;
		return Offline;
	}

	TSharedRef<const FUserPresence> FPresenceCloud::MakePresence(const FCloudPresence& Presence, bool bOnline, const FAccountId& AccountId)
	{
		TSharedRef<FUserPresence> Out = MakeShared<FUserPresence>();
		Out->AccountId = AccountId;
		// Offline wins over the stored status, so a caller that passes an unfiltered presence
		// still cannot show a logged-out account as online.
		Out->Status = bOnline ? Presence.Status : EUserPresenceStatus::Offline;
		Out->Joinability = Presence.Joinability;
		Out->GameStatus = Presence.GameStatus;
		Out->StatusString = Presence.StatusString;
		Out->RichPresenceString = Presence.RichPresenceString;
		Out->Properties = Presence.Properties;
		return Out;
	}

	// Call it after the change it reports, since it reads the login state and the stored presence
	// at that moment. An unknown provider or account is ignored.
	void FPresenceCloud::NotifyPresenceChanged(FOnlineCloudState& Cloud, FName Provider, uint64 AccountKey)
	{
		FCloudProvider* Found = Cloud.FindProvider(Provider);
		FCloudAccount* Account = Found ? Found->FindAccount(AccountKey) : nullptr;
		if (!Account)
		{
			return;
		}
		bool bOnline = false;
		// Taken before the reset below and copied into each event, so receivers get the presence
		// as it was at this call even if the account changes again before delivery.
		const FCloudPresence Effective = GetEffectivePresence(Cloud, Provider, *Account, bOnline);
		if (!bOnline)
		{
			// What an account publishes ends with its last session.
			Account->Presence = FCloudPresence();
		}
		for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : Cloud.GetEndpoints(Provider))
		{
			// Skips processes where nobody asked about this account. The event looks the set up
			// again in its target instead of carrying a copy, so it uses the listeners present at
			// delivery.
			if (!Endpoint->GetPresence().Listeners.Contains(AccountKey))
			{
				continue;
			}
			Cloud.PostEvent(*Endpoint, [AccountKey, Effective, bOnline](FOnlineServicesCloud& Target)
			{
				FPresenceCloud& Presence = Target.GetPresence();
				const TSet<uint64>* Locals = Presence.Listeners.Find(AccountKey);
				if (!Locals)
				{
					return;
				}
				// The id is made by the receiving services, because the sender's id would mean
				// nothing in the target's registry.
				const TSharedRef<const FUserPresence> Snapshot = MakePresence(Effective, bOnline, Target.ToAccountId(AccountKey));
				// Cached before the broadcast, so a listener that calls GetCachedPresence from its
				// handler already reads the new snapshot.
				Presence.Cache.Add(AccountKey, Snapshot);
				// Copy: a listener may query again and change the set.
				TArray<uint64> Listening;
				for (const uint64 LocalKey : *Locals)
				{
					Listening.Add(LocalKey);
				}
				for (const uint64 LocalKey : Listening)
				{
					// A listening account may have signed out since it asked, even through an
					// earlier handler in this loop, so each key is checked just before its event.
					if (Target.IsLocalUser(LocalKey))
					{
						Presence.BroadcastPresenceUpdated(FPresenceUpdated{Target.ToAccountId(LocalKey), Snapshot});
					}
				}
			});
		}
	}

	TOnlineAsyncOpHandle<FQueryPresence> FPresenceCloud::QueryPresence(FQueryPresence::Params&& Params)
	{
		// Built before the call below moves Params into the work.
		FString Summary = FString::Printf("LocalAccountId=%s TargetAccountId=%s bListenToChanges=%d", *Services.Describe(Params.LocalAccountId), *Services.Describe(Params.TargetAccountId),
			Params.bListenToChanges ? 1 : 0);
		return Services.RunAsync<FQueryPresence>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FQueryPresence>
		{
			// Checked when the work runs and not when the call is made: an account that signs out
			// while the call is queued gets NotLoggedIn.
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const FCloudAccount* Target = Services.FindAccount(Params.TargetAccountId);
			if (!Target)
			{
				return Errors::NotFound().WithDetails(FString::Printf("%s is not an account of these services", *Services.Describe(Params.TargetAccountId)));
			}
			bool bOnline = false;
			const FCloudPresence Effective = GetEffectivePresence(Services.GetCloud(), Services.GetProviderName(), *Target, bOnline);
			const TSharedRef<const FUserPresence> Snapshot = MakePresence(Effective, bOnline, Params.TargetAccountId);
			// Stored whether or not the caller listens. Without a listener for this account no
			// later event refreshes the entry, so it keeps the presence of this query.
			Cache.Add(Target->Key, Snapshot);
			if (Params.bListenToChanges)
			{
				// The set holds a local account once however often it asks, so it gets one event
				// per change. A later query without the flag leaves the entry in place.
				Listeners.FindOrAdd(Target->Key).Add(LocalKey);
			}
			return FQueryPresence::Result{Snapshot};
		});
	}

	TOnlineResult<FGetCachedPresence> FPresenceCloud::GetCachedPresence(FGetCachedPresence::Params&& Params) const
	{
		FString Summary = FString::Printf("LocalAccountId=%s TargetAccountId=%s", *Services.Describe(Params.LocalAccountId), *Services.Describe(Params.TargetAccountId));
		return Services.RunSync<FGetCachedPresence>(std::move(Summary), [&]() -> TOnlineResult<FGetCachedPresence>
		{
			// The cache is shared by the local accounts of these services, and LocalAccountId
			// serves just the summary. An id of another provider converts to key 0, which
			// QueryPresence does not store, so it ends as NotFound.
			const TSharedRef<const FUserPresence>* Found = Cache.Find(Services.ToAccountKey(Params.TargetAccountId));
			if (!Found)
			{
				return Errors::NotFound();
			}
			return FGetCachedPresence::Result{*Found};
		});
	}

	TOnlineAsyncOpHandle<FUpdatePresence> FPresenceCloud::UpdatePresence(FUpdatePresence::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s Status=%s Joinability=%s GameStatus=%s", *Services.Describe(Params.LocalAccountId), LexToString(Params.Presence->Status),
			LexToString(Params.Presence->Joinability), LexToString(Params.Presence->GameStatus));
		return Services.RunAsync<FUpdatePresence>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FUpdatePresence>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			// Every published field is replaced, so an empty string or property map in the request
			// clears the old one. The provider is present here because the connection check made
			// just before this work fails without one.
			FCloudPresence& Stored = Services.GetProvider()->FindAccount(LocalKey)->Presence;
			Stored.Status = Params.Presence->Status;
			Stored.Joinability = Params.Presence->Joinability;
			Stored.GameStatus = Params.Presence->GameStatus;
			Stored.StatusString = Params.Presence->StatusString;
			Stored.RichPresenceString = Params.Presence->RichPresenceString;
			Stored.Properties = Params.Presence->Properties;
			// Must follow the writes, since the notification reads the stored presence back from
			// the account.
			NotifyPresenceChanged(Services.GetCloud(), Services.GetProviderName(), LocalKey);
			return FUpdatePresence::Result{};
		});
	}

	// Merges into the stored presence where UpdatePresence replaces it: fields left unset keep
	// their value, and properties not named stay.
	TOnlineAsyncOpHandle<FPartialUpdatePresence> FPresenceCloud::PartialUpdatePresence(FPartialUpdatePresence::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s %s", *Services.Describe(Params.LocalAccountId), *DescribeUpdate(Params.Mutations));
		return Services.RunAsync<FPartialUpdatePresence>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FPartialUpdatePresence>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			FCloudPresence& Stored = Services.GetProvider()->FindAccount(LocalKey)->Presence;
			const FPresenceUpdate& Update = Params.Mutations;
			if (Update.Status.IsSet())
			{
				Stored.Status = *Update.Status;
			}
			if (Update.Joinability.IsSet())
			{
				Stored.Joinability = *Update.Joinability;
			}
			if (Update.GameStatus.IsSet())
			{
				Stored.GameStatus = *Update.GameStatus;
			}
			if (Update.StatusString.IsSet())
			{
				Stored.StatusString = *Update.StatusString;
			}
			if (Update.RichPresenceString.IsSet())
			{
				Stored.RichPresenceString = *Update.RichPresenceString;
			}
			for (const TPair<FString, FString>& Pair : Update.UpdatedProperties)
			{
				Stored.Properties.Add(Pair.Key, Pair.Value);
			}
			// Removal comes after the additions, so a key named in both lists ends up absent:
			// adding mode=duo and removing mode leaves no mode property.
			for (const FString& Key : Update.RemovedProperties)
			{
				Stored.Properties.Remove(Key);
			}
			// Sent once for the whole merge, so listeners never see it half applied. An update
			// that sets nothing still notifies.
			NotifyPresenceChanged(Services.GetCloud(), Services.GetProviderName(), LocalKey);
			return FPartialUpdatePresence::Result{};
		});
	}
}
