/*
 * Keeps the cloud data that the services of several processes share. Accounts are added through
 * the provider, which also maintains lists of account keys by credential id, platform user and
 * external link, so credentials, bindings and links have to be changed through it to keep those
 * lists in step. Services register as endpoints held by weak pointers, and queries and event
 * delivery lock them and skip the ones that are gone or shut down. Fault and hold rules are
 * matched per call, and calls are logged with parameters that turn into text on first reading.
 */
#include "OnlineCloudState.h"

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	namespace
	{
		// A rule field left as None, or an empty process name, matches anything, so a rule with
		// all three unset applies to every call.
		bool Matches(FName RuleProvider, FName RuleCall, const FString& RuleProcess, FName Provider, FName Call, const FString& Process)
		{
			return (RuleProvider.IsNone() || RuleProvider == Provider) && (RuleCall.IsNone() || RuleCall == Call) && (RuleProcess.IsEmpty() || RuleProcess == Process);
		}
	}

	FCloudAccount* FCloudProvider::AddAccount(const FString& AccountName, uint64 Key)
	{
		if (AccountName.IsEmpty() || AccountKeysByName.Contains(AccountName))
		{
			return nullptr;
		}
		// Explicit keys push the automatic numbering forward but never back: after key 10 is added
		// by hand the next automatic key is 11, and adding key 5 later still leaves 11 as the next
		// one.
		const uint64 NewKey = Key != 0 ? Key : LastAccountKey + 1;
		if (Accounts.Contains(NewKey))
		{
			return nullptr;
		}
		LastAccountKey = NewKey > LastAccountKey ? NewKey : LastAccountKey;
		FCloudAccount& Account = Accounts.Add(NewKey, FCloudAccount());
		Account.Key = NewKey;
		// Explicit keys need not rise with time, so the order of adding is counted separately;
		// AddInOrder sorts by this and not by the key.
		Account.Order = ++NumAccountsAdded;
		Account.Name = AccountName;
		Account.DisplayName = AccountName;
		AccountKeysByName.Add(AccountName, NewKey);
		return &Account;
	}

	// Walks back from the end past accounts that were added later, so with Orders 1 and 4 in the
	// list an account of Order 2 goes in at index 1. Each key already in the list must belong to
	// an account in Accounts, since the lookup result is dereferenced directly.
	void FCloudProvider::AddInOrder(TArray<uint64>& Keys, const FCloudAccount& Account) const
	{
		if (Keys.Contains(Account.Key))
		{
			return;
		}
		int32 Index = Keys.Num();
		while (Index > 0 && FindAccount(Keys[Index - 1])->Order > Account.Order)
		{
			--Index;
		}
		Keys.Insert(Account.Key, Index);
	}

	void FCloudProvider::SetCredential(FCloudAccount& Account, FName Type, const FCloudCredential& Credential)
	{
		// The old id has to leave the index before the new credential overwrites it, or a lookup
		// by the replaced id would still find this account. Empty ids are not indexed, so there is
		// nothing to take out for them.
		if (const FCloudCredential* Old = Account.Credentials.Find(Type); Old && !Old->Id.IsEmpty())
		{
			const FCloudCredentialKey OldKey{Type, Old->Id};
			if (TArray<uint64>* Keys = AccountsByCredentialId.Find(OldKey))
			{
				Keys->Remove(Account.Key);
				if (Keys->IsEmpty())
				{
					AccountsByCredentialId.Remove(OldKey);
				}
			}
		}
		Account.Credentials.Add(Type, Credential);
		if (!Credential.Id.IsEmpty())
		{
			AddInOrder(AccountsByCredentialId.FindOrAdd(FCloudCredentialKey{Type, Credential.Id}), Account);
		}
	}

	void FCloudProvider::AddPlatformBinding(FCloudAccount& Account, const FCloudPlatformBinding& Binding)
	{
		Account.PlatformBindings.Add(Binding);
		// One account can be bound to the same platform user several times, for instance for
		// different processes; each binding is stored, but the key is listed once.
		AddInOrder(AccountsByPlatformUser.FindOrAdd(Binding.PlatformUserId), Account);
	}

	void FCloudProvider::AddExternalLink(FCloudAccount& Account, const FCloudExternalLink& Link)
	{
		Account.ExternalLinks.Add(Link);
		AddInOrder(AccountsByExternalLink.FindOrAdd(FCloudExternalLinkKey{Link.IssuerProvider, Link.IssuerAccountName}), Account);
	}

	void FCloudAccount::SetRelationship(uint64 Other, ERelationship New)
	{
		FCloudRelationship* Entry = Relationships.Find(Other);
		if (Entry)
		{
			// The entry sits in at most one of the two maps, and erasing an absent key does
			// nothing, so clearing both saves looking at the old relationship. Changing a friend
			// of order 3 to Blocked moves it to the other map, still at 3.
			FriendListKeysByOrder.erase(Entry->Order);
			BlockedKeysByOrder.erase(Entry->Order);
		}
		if (New == ERelationship::NotFriend)
		{
			Relationships.Remove(Other);
			return;
		}
		if (!Entry)
		{
			// Only a new entry takes a new order. An account that is removed and added again
			// therefore goes to the end.
			Entry = &Relationships.Add(Other, FCloudRelationship{New, ++LastRelationshipOrder});
		}
		Entry->Relationship = New;
		if (IsFriendListEntry(New))
		{
			FriendListKeysByOrder.emplace(Entry->Order, Other);
		}
		else if (New == ERelationship::Blocked)
		{
			BlockedKeysByOrder.emplace(Entry->Order, Other);
		}
	}

	FCloudProvider* FOnlineCloudState::FindProvider(EOnlineServices Type)
	{
		for (TPair<FName, FCloudProvider>& Pair : Providers)
		{
			if (Pair.Value.Type == Type)
			{
				return &Pair.Value;
			}
		}
		return nullptr;
	}

	const FCloudProvider* FOnlineCloudState::FindProvider(EOnlineServices Type) const
	{
		// The cast only shares the search loop; the non-const overload changes nothing, and the
		// result becomes const again on return.
		return const_cast<FOnlineCloudState*>(this)->FindProvider(Type);
	}

	void FOnlineCloudState::RegisterEndpoint(const std::shared_ptr<FOnlineServicesCloud>& Endpoint)
	{
		Endpoints.Add(Endpoint);
	}

	void FOnlineCloudState::UnregisterEndpoint(const FOnlineServicesCloud* Endpoint)
	{
		// Compares addresses without dereferencing Endpoint, and uses the same pass to drop
		// entries whose services are already destroyed.
		Endpoints.RemoveAll([Endpoint](const std::weak_ptr<FOnlineServicesCloud>& Weak)
		{
			const std::shared_ptr<FOnlineServicesCloud> Live = Weak.lock();
			return !Live || Live.get() == Endpoint;
		});
	}

	// The returned shared pointers keep the services alive while the caller loops, and the loop is
	// unaffected if Endpoints changes meanwhile.
	TArray<std::shared_ptr<FOnlineServicesCloud>> FOnlineCloudState::GetEndpoints(FName Provider, const FString& ProcessName) const
	{
		TArray<std::shared_ptr<FOnlineServicesCloud>> Live;
		for (const std::weak_ptr<FOnlineServicesCloud>& Weak : Endpoints)
		{
			std::shared_ptr<FOnlineServicesCloud> Endpoint = Weak.lock();
			if (Endpoint && !Endpoint->IsShutDown() && (Provider.IsNone() || Endpoint->GetProviderName() == Provider)
				&& (ProcessName.IsEmpty() || Endpoint->GetProcessName() == ProcessName))
			{
				Live.Add(std::move(Endpoint));
			}
		}
		return Live;
	}

	// Unlike in GetEndpoints, a None provider is no wildcard here, because account keys are
	// numbered per provider.
	bool FOnlineCloudState::IsLoggedIn(FName Provider, uint64 AccountKey, const FString& ProcessName) const
	{
		for (const std::weak_ptr<FOnlineServicesCloud>& Weak : Endpoints)
		{
			const std::shared_ptr<FOnlineServicesCloud> Endpoint = Weak.lock();
			if (Endpoint && !Endpoint->IsShutDown() && Endpoint->GetProviderName() == Provider && (ProcessName.IsEmpty() || Endpoint->GetProcessName() == ProcessName)
				&& Endpoint->IsLocalUser(AccountKey))
			{
				return true;
			}
		}
		return false;
	}

	void FOnlineCloudState::ForgetExpiredTokens(double Now)
	{
		// The soonest expiry is on top, so the loop can stop at the first one still to come: with
		// expiries 10, 20 and 30 and Now at 20, the first two go. The token is removed before the
		// pop because its name is read from the top entry.
		while (!TokenExpiries.empty() && TokenExpiries.top().ExpiresAt <= Now)
		{
			IssuedTokens.Remove(TokenExpiries.top().Data);
			TokenExpiries.pop();
		}
	}

	FOnlineCallParams::FOnlineCallParams(FString Text)
	{
		if (Text.IsEmpty())
		{
			// Reads as the empty text without a state of its own.
			return;
		}
		struct FFormatted final : FState
		{
			FString Format() const override { return Text; }
		};
		const std::shared_ptr<FFormatted> Formatted = std::make_shared<FFormatted>();
		Formatted->Text = std::move(Text);
		// Marks the text as ready, so ToString returns it without calling Format.
		Formatted->bFormatted = true;
		State = Formatted;
	}

	// Formats at most once per state and keeps the result there. The flag, not the text, tells
	// whether that has happened, so a result that is empty is not formatted again.
	const FString& FOnlineCallParams::ToString() const
	{
		static const FString Empty;
		if (!State)
		{
			return Empty;
		}
		if (!State->bFormatted)
		{
			State->Text = State->Format();
			State->bFormatted = true;
		}
		return State->Text;
	}

	void FOnlineCloudState::Record(const FString& Process, FName Provider, FName Call, FOnlineCallParams Params)
	{
		CallLog.Add(FOnlineCallRecord(Process, Provider, Call, std::move(Params)));
		// Params has been moved from by now, so the text is read back from the entry just added.
		UE_LOG(LogOnlineServices, VeryVerbose, "[%s] %s.%s(%s)", *Process, Provider.GetPlainNameString(), Call.GetPlainNameString(), *CallLog.Last().GetParams());
	}

	FString RedactSecretOfLength(int32 Length)
	{
		if (Length == 0)
		{
			return FString(TEXT("<empty>"));
		}
		return FString::Printf("<redacted, %d chars>", Length);
	}

	// The first matching rule in the list wins. A rule with Remaining 2 fails two calls and is
	// removed on the second; one that starts at zero or below is never counted down and stays.
	TOptional<FOnlineError> FOnlineCloudState::TakeFault(FName Provider, FName Call, const FString& Process)
	{
		for (int32 Index = 0; Index < Faults.Num(); ++Index)
		{
			FFaultRule& Rule = Faults[Index];
			if (!Matches(Rule.Provider, Rule.Call, Rule.Process, Provider, Call, Process))
			{
				continue;
			}
			// Copied because Rule refers into Faults and is no longer valid after RemoveAt.
			const FOnlineError Error = Rule.Error;
			if (Rule.Remaining > 0 && --Rule.Remaining == 0)
			{
				Faults.RemoveAt(Index);
			}
			return Error;
		}
		return TOptional<FOnlineError>();
	}

	bool FOnlineCloudState::ShouldHold(FName Provider, FName Call, const FString& Process) const
	{
		for (const FHoldRule& Rule : Holds)
		{
			if (Matches(Rule.Provider, Rule.Call, Rule.Process, Provider, Call, Process))
			{
				return true;
			}
		}
		return false;
	}

	// Follows the provider's general Timing and not the per-call timings. A target without a
	// provider gets its event through the queue.
	void FOnlineCloudState::PostEvent(FOnlineServicesCloud& Target, std::function<void(FOnlineServicesCloud&)> Deliver)
	{
		if (Target.IsShutDown())
		{
			return;
		}
		const FCloudProvider* Provider = Target.GetProvider();
		if (Provider && Provider->Timing == EOnlineCallTiming::InCall)
		{
			// Keep the target alive: a listener may let go of it.
			const std::shared_ptr<FOnlineServicesCloud> Keep = Target.shared_from_this();
			// Makes the target's process the current one while the listener runs, as the poster
			// may be in another process.
			FProcessScope Scope(*Target.GetProcess());
			Deliver(Target);
			return;
		}
		// A queued event must not prolong the target's life, so it holds a weak pointer and checks
		// again for shutdown when it runs.
		std::weak_ptr<FOnlineServicesCloud> WeakTarget = Target.weak_from_this();
		Target.Enqueue([WeakTarget, Deliver = std::move(Deliver)]
		{
			if (const std::shared_ptr<FOnlineServicesCloud> Live = WeakTarget.lock())
			{
				if (!Live->IsShutDown())
				{
					Deliver(*Live);
				}
			}
		});
	}

	FString RedactSecret(const FString& Secret)
	{
		return RedactSecretOfLength(Secret.Len());
	}
}
