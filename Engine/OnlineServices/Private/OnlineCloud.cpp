/*
 * Sets up, inspects and steers a simulated online backend. The methods work on one shared
 * FOnlineCloudState, which holds the providers with their accounts and sessions, the fault and
 * hold rules, the call log and the endpoints of each process. Callers use names, which are
 * resolved to a provider and then to an account or session key. State changes that processes must
 * hear about are posted to their endpoints, while RaiseEvent broadcasts at once inside one
 * process. Add a provider before its accounts, and accounts before their relationships or
 * invitations. The newest cloud is the active one until it is destroyed.
 */
#include "Online/OnlineCloud.h"

#include "AuthCloud.h"
#include "ConnectivityCloud.h"
#include "HAL/PlatformTime.h"
#include "OnlineCloudState.h"
#include "OnlineServicesCloud.h"
#include "PresenceCloud.h"
#include "SessionsCloud.h"
#include "SocialCloud.h"
#include "StatsCloud.h"

namespace UE::Online
{
	namespace
	{
		// The cloud of the run: one for every simulated process, so deliberately not per process.
		FOnlineCloud* GActiveCloud = nullptr;

		// Logs and returns null for an unknown provider, so a setter can skip its change with one
		// test. Operation is the public method's name for the message. Queries call FindProvider
		// directly and stay silent.
		FCloudProvider* FindProviderLogged(FOnlineCloudState& State, FName Provider, const TCHAR* Operation)
		{
			FCloudProvider* Found = State.FindProvider(Provider);
			if (!Found)
			{
				UE_LOG(LogOnlineServices, Error, "FOnlineCloud::%s: unknown provider '%s'", Operation, Provider.GetPlainNameString());
			}
			return Found;
		}

		FCloudAccount* FindAccountLogged(FOnlineCloudState& State, FName Provider, const FString& Name, const TCHAR* Operation)
		{
			FCloudProvider* Found = FindProviderLogged(State, Provider, Operation);
			FCloudAccount* Account = Found ? Found->FindAccountByName(Name) : nullptr;
			// An unknown provider has already been logged by FindProviderLogged, so the account
			// error is kept for the case where the provider exists.
			if (Found && !Account)
			{
				UE_LOG(LogOnlineServices, Error, "FOnlineCloud::%s: unknown account '%s' of '%s'", Operation, *Name, Provider.GetPlainNameString());
			}
			return Account;
		}

		// The current process's services of the provider, if it made them.
		std::shared_ptr<FOnlineServicesCloud> FindEndpoint(const FOnlineCloudState& State, FName Provider, FProcessContext& Process)
		{
			for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : State.GetEndpoints(Provider))
			{
				// Compared by address, so two processes that share a name are still told apart.
				if (Endpoint->GetProcess() == &Process)
				{
					return Endpoint;
				}
			}
			return nullptr;
		}

		// The id registry of the current process, for converting cloud numbers outside any services.
		FOnlineIdRegistryRegistry& CurrentIds()
		{
			return FOnlineIdRegistryRegistry::Get();
		}
	}

	std::shared_ptr<FOnlineCloudState> FOnlineCloudState::GetActive()
	{
		// Null when no cloud exists. The shared pointer keeps the state alive for its holder even
		// after the cloud itself is gone.
		return GActiveCloud ? GActiveCloud->GetState() : nullptr;
	}

	// FOnlineCloud -----------------------------------------------------------------------------

	FOnlineCloud::FOnlineCloud()
		: State(std::make_shared<FOnlineCloudState>())
		, Previous(GActiveCloud)
	{
		// Clouds nest like a stack: Previous was taken in the initializer list, before this line
		// replaces the pointer. It is a raw pointer, so an inner cloud must be destroyed before
		// the outer one.
		GActiveCloud = this;
	}

	FOnlineCloud::~FOnlineCloud()
	{
		// A cloud that is not the active one leaves the pointer alone, so the newer cloud stays in
		// place.
		if (GActiveCloud == this)
		{
			GActiveCloud = Previous;
		}
		// Calls still held die with the cloud; they never complete.
		State->HeldCalls.Reset();
	}

	FOnlineCloud* FOnlineCloud::GetActive()
	{
		return GActiveCloud;
	}

	bool FOnlineCloud::AddProvider(FName Provider, EOnlineInterfaces Interfaces)
	{
		// LexFromString does not touch its output for an unknown name, so Type must start at None
		// for the check below to catch that case.
		EOnlineServices Type = EOnlineServices::None;
		LexFromString(Type, Provider.GetPlainNameString());
		if (Type == EOnlineServices::None || Type == EOnlineServices::Default || Type == EOnlineServices::Platform)
		{
			UE_LOG(LogOnlineServices, Error, "FOnlineCloud::AddProvider: '%s' is not an online services type", Provider.GetPlainNameString());
			return false;
		}
		// Adding a provider again keeps its accounts, sessions and other settings; only the name,
		// type and interfaces are set anew.
		FCloudProvider& Entry = State->Providers.FindOrAdd(Provider);
		// Takes the spelling of the type table: a provider added as "steam" is named "Steam".
		// Later code passes this name on instead of the caller's spelling.
		Entry.Name = FName(LexToString(Type));
		Entry.Type = Type;
		Entry.Interfaces = Interfaces;
		return true;
	}

	bool FOnlineCloud::HasProvider(FName Provider) const
	{
		return State->FindProvider(Provider) != nullptr;
	}

	void FOnlineCloud::SetInterfaces(FName Provider, EOnlineInterfaces Interfaces)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetInterfaces")))
		{
			Found->Interfaces = Interfaces;
		}
	}

	void FOnlineCloud::SetDefaultServices(EOnlineServices Services)
	{
		State->DefaultServices = Services;
	}

	void FOnlineCloud::SetPlatformServices(EOnlineServices Services)
	{
		State->PlatformServices = Services;
	}

	void FOnlineCloud::SetSupportedCredentialTypes(FName Provider, const TArray<FName>& Types)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetSupportedCredentialTypes")))
		{
			Found->SupportedCredentialTypes = Types;
		}
	}

	void FOnlineCloud::SetCreateAccountsOnExternalAuth(FName Provider, bool bCreate)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetCreateAccountsOnExternalAuth")))
		{
			Found->bCreateAccountsOnExternalAuth = bCreate;
		}
	}

	void FOnlineCloud::SetEnforceJoinPolicy(FName Provider, bool bEnforce)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetEnforceJoinPolicy")))
		{
			Found->bEnforceJoinPolicy = bEnforce;
		}
	}

	// Accounts ---------------------------------------------------------------------------------

	FOnlineCloudAccount FOnlineCloud::AddAccount(FName Provider, const FString& AccountName, uint64 Key)
	{
		FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("AddAccount"));
		if (!Found)
		{
			return FOnlineCloudAccount();
		}
		// Adding a name twice returns the existing account. Key is ignored then, so a different
		// number neither changes the account nor causes an error.
		if (const FCloudAccount* Existing = Found->FindAccountByName(AccountName))
		{
			return FOnlineCloudAccount(State, Found->Name, Existing->Name, Existing->Key);
		}
		FCloudAccount* Account = Found->AddAccount(AccountName, Key);
		if (!Account)
		{
			UE_LOG(LogOnlineServices, Error, "FOnlineCloud::AddAccount: cannot add '%s' to '%s' (empty name or number %llu taken)", *AccountName, Provider.GetPlainNameString(), static_cast<unsigned long long>(Key));
			return FOnlineCloudAccount();
		}
		return FOnlineCloudAccount(State, Found->Name, Account->Name, Account->Key);
	}

	FOnlineCloudAccount FOnlineCloud::FindAccount(FName Provider, const FString& AccountName) const
	{
		const FCloudProvider* Found = State->FindProvider(Provider);
		const FCloudAccount* Account = Found ? Found->FindAccountByName(AccountName) : nullptr;
		// Unlike AddAccount, a failed lookup is not logged; the empty handle is the only sign.
		return Account ? FOnlineCloudAccount(State, Found->Name, Account->Name, Account->Key) : FOnlineCloudAccount();
	}

	FOnlineCloudAccount FOnlineCloud::FindAccount(const FAccountId& AccountId) const
	{
		// The id's type selects the provider, and its key comes from the current process's
		// registry. The id must therefore belong to the process that is current during the call.
		const FCloudProvider* Found = AccountId.IsValid() ? State->FindProvider(AccountId.GetOnlineServicesType()) : nullptr;
		const FCloudAccount* Account = Found ? Found->FindAccount(CurrentIds().FindKey(AccountId)) : nullptr;
		return Account ? FOnlineCloudAccount(State, Found->Name, Account->Name, Account->Key) : FOnlineCloudAccount();
	}

	FAccountId FOnlineCloud::GetAccountId(FName Provider, const FString& AccountName) const
	{
		return FindAccount(Provider, AccountName).GetId();
	}

	bool FOnlineCloud::IsLoggedIn(FName Provider, const FString& AccountName, const FString& ProcessName) const
	{
		const FCloudProvider* Found = State->FindProvider(Provider);
		const FCloudAccount* Account = Found ? Found->FindAccountByName(AccountName) : nullptr;
		return Account && State->IsLoggedIn(Found->Name, Account->Key, ProcessName);
	}

	// Relationships ----------------------------------------------------------------------------

	void FOnlineCloud::SetRelationship(FName Provider, const FString& Local, const FString& Remote, ERelationship Relationship)
	{
		// Both names are looked up before the test, so each unknown one gets its own error.
		// Relating an account to itself is dropped without a message.
		FCloudAccount* LocalAccount = FindAccountLogged(*State, Provider, Local, TEXT("SetRelationship"));
		FCloudAccount* RemoteAccount = FindAccountLogged(*State, Provider, Remote, TEXT("SetRelationship"));
		if (!LocalAccount || !RemoteAccount || LocalAccount == RemoteAccount)
		{
			return;
		}
		// Read before the write because the event reports both values. Setting the same
		// relationship again raises no event. Only Local's view of Remote changes here; the other
		// direction is a separate entry.
		const ERelationship Old = LocalAccount->GetRelationship(RemoteAccount->Key);
		LocalAccount->SetRelationship(RemoteAccount->Key, Relationship);
		if (Old != Relationship)
		{
			FSocialCloud::NotifyRelationshipChanged(*State, State->FindProvider(Provider)->Name, LocalAccount->Key, RemoteAccount->Key, Old, Relationship);
		}
	}

	// Relationships are stored per direction, so both are set, and each notifies by itself. If A
	// already has B as a friend, only the change on B's side raises an event.
	void FOnlineCloud::MakeFriends(FName Provider, const FString& A, const FString& B)
	{
		SetRelationship(Provider, A, B, ERelationship::Friend);
		SetRelationship(Provider, B, A, ERelationship::Friend);
	}

	void FOnlineCloud::RemoveFriends(FName Provider, const FString& A, const FString& B)
	{
		SetRelationship(Provider, A, B, ERelationship::NotFriend);
		SetRelationship(Provider, B, A, ERelationship::NotFriend);
	}

	// Does not look at the earlier relationship: two accounts that are already friends go back to
	// a sent and a received invite.
	void FOnlineCloud::SendFriendInvite(FName Provider, const FString& From, const FString& To)
	{
		SetRelationship(Provider, From, To, ERelationship::InviteSent);
		SetRelationship(Provider, To, From, ERelationship::InviteReceived);
	}

	bool FOnlineCloud::AcceptFriendInvite(FName Provider, const FString& Accepter, const FString& From)
	{
		// Only the accepter's side is checked, and MakeFriends then sets both. Unknown names end
		// up here too, because GetRelationship reports NotFriend for them.
		if (GetRelationship(Provider, Accepter, From) != ERelationship::InviteReceived)
		{
			UE_LOG(LogOnlineServices, Warning, "FOnlineCloud::AcceptFriendInvite: '%s' has no invite from '%s'", *Accepter, *From);
			return false;
		}
		MakeFriends(Provider, Accepter, From);
		return true;
	}

	// One-way: Remote's own view of Local stays as it was.
	void FOnlineCloud::Block(FName Provider, const FString& Local, const FString& Remote)
	{
		SetRelationship(Provider, Local, Remote, ERelationship::Blocked);
	}

	ERelationship FOnlineCloud::GetRelationship(FName Provider, const FString& Local, const FString& Remote) const
	{
		const FCloudProvider* Found = State->FindProvider(Provider);
		const FCloudAccount* LocalAccount = Found ? Found->FindAccountByName(Local) : nullptr;
		const FCloudAccount* RemoteAccount = Found ? Found->FindAccountByName(Remote) : nullptr;
		return LocalAccount && RemoteAccount ? LocalAccount->GetRelationship(RemoteAccount->Key) : ERelationship::NotFriend;
	}

	// Presence, stats, title files -------------------------------------------------------------

	TOptional<FUserPresence> FOnlineCloud::GetPresence(FName Provider, const FString& AccountName) const
	{
		const FCloudProvider* Found = State->FindProvider(Provider);
		const FCloudAccount* Account = Found ? Found->FindAccountByName(AccountName) : nullptr;
		// Unset means an unknown provider or account. An account that is offline still gives a
		// presence.
		if (!Account)
		{
			return TOptional<FUserPresence>();
		}
		bool bOnline = false;
		// Works out the presence to report from the state and also sets bOnline, which the next
		// line needs.
		const FCloudPresence Effective = FPresenceCloud::GetEffectivePresence(*State, Found->Name, *Account, bOnline);
		// The id inside the result belongs to the current process and is created if that process
		// has not met the account yet.
		return *FPresenceCloud::MakePresence(Effective, bOnline, CurrentIds().FindOrAddAccountId(Found->Type, Account->Key));
	}

	void FOnlineCloud::DefineStat(FName Provider, const FString& StatName, EStatModifyMethod Method)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("DefineStat")))
		{
			// Defining a stat again replaces its method and leaves the values already stored on
			// accounts alone.
			Found->StatDefinitions.Add(StatName, Method);
		}
	}

	TOptional<FStatValue> FOnlineCloud::GetStat(FName Provider, const FString& AccountName, const FString& StatName) const
	{
		const FCloudProvider* Found = State->FindProvider(Provider);
		const FCloudAccount* Account = Found ? Found->FindAccountByName(AccountName) : nullptr;
		// The result is unset for an unknown account and also for a stat with no stored value, so
		// an unset result is not the same as zero.
		const FStatValue* Value = Account ? Account->Stats.Find(StatName) : nullptr;
		return Value ? TOptional<FStatValue>(*Value) : TOptional<FStatValue>();
	}

	void FOnlineCloud::SetTitleFile(FName Provider, const FString& Filename, const TArray<uint8>& Contents)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetTitleFile")))
		{
			// Replaces an earlier file of the same name.
			Found->TitleFiles.Add(Filename, Contents);
		}
	}

	void FOnlineCloud::SetTitleFile(FName Provider, const FString& Filename, const FString& Contents)
	{
		const std::string& Text = Contents.ToStdString();
		// Copies exactly the characters, with no terminating zero: "abc" becomes a file of three
		// bytes.
		SetTitleFile(Provider, Filename, TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size())));
	}

	void FOnlineCloud::RemoveTitleFile(FName Provider, const FString& Filename)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("RemoveTitleFile")))
		{
			Found->TitleFiles.Remove(Filename);
		}
	}

	// Sessions ---------------------------------------------------------------------------------

	TArray<uint64> FOnlineCloud::GetSessions(FName Provider) const
	{
		TArray<uint64> Keys;
		if (const FCloudProvider* Found = State->FindProvider(Provider))
		{
			Found->Sessions.GetKeys(Keys);
		}
		return Keys;
	}

	FOnlineSessionId FOnlineCloud::GetSessionId(FName Provider, uint64 SessionKey) const
	{
		const FCloudProvider* Found = State->FindProvider(Provider);
		// The session is looked up first, so that asking about an unknown key does not register an
		// id for it.
		return Found && Found->Sessions.Contains(SessionKey) ? CurrentIds().FindOrAddSessionId(Found->Type, SessionKey) : FOnlineSessionId();
	}

	uint64 FOnlineCloud::GetSessionKey(const FOnlineSessionId& SessionId) const
	{
		// Returns 0 for an invalid id. As with accounts, the id is resolved in the current
		// process's registry.
		return SessionId.IsValid() ? CurrentIds().FindKey(SessionId) : 0;
	}

	TArray<FString> FOnlineCloud::GetSessionMembers(FName Provider, uint64 SessionKey) const
	{
		TArray<FString> Names;
		const FCloudProvider* Found = State->FindProvider(Provider);
		const FCloudSession* Session = Found ? Found->Sessions.Find(SessionKey) : nullptr;
		if (Session)
		{
			for (const uint64 Member : Session->Members)
			{
				const FCloudAccount* Account = Found->FindAccount(Member);
				// A member without an account is listed by number, such as "#42", so the list is
				// as long as the session's member list.
				Names.Add(Account ? Account->Name : FString::Printf("#%llu", static_cast<unsigned long long>(Member)));
			}
		}
		return Names;
	}

	TOptional<FSessionSettings> FOnlineCloud::GetSessionSettings(FName Provider, uint64 SessionKey) const
	{
		const FCloudProvider* Found = State->FindProvider(Provider);
		const FCloudSession* Session = Found ? Found->Sessions.Find(SessionKey) : nullptr;
		return Session ? TOptional<FSessionSettings>(Session->Settings) : TOptional<FSessionSettings>();
	}

	void FOnlineCloud::InviteToSession(FName Provider, uint64 SessionKey, const FString& AccountName)
	{
		FCloudAccount* Account = FindAccountLogged(*State, Provider, AccountName, TEXT("InviteToSession"));
		// Null has two causes: an unknown account, which is already logged, or an unknown session.
		// The inner test below keeps it to one error per call.
		FCloudSession* Session = Account ? State->FindProvider(Provider)->Sessions.Find(SessionKey) : nullptr;
		if (!Session)
		{
			if (Account)
			{
				UE_LOG(LogOnlineServices, Error, "FOnlineCloud::InviteToSession: unknown session %llu of '%s'", static_cast<unsigned long long>(SessionKey), Provider.GetPlainNameString());
			}
			return;
		}
		// Only records the invitation. RaiseUISessionJoinRequested does the same and also sends an
		// event.
		Session->Invited.Add(Account->Key);
	}

	void FOnlineCloud::SetNextSessionKey(FName Provider, uint64 Key)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetNextSessionKey")))
		{
			// The counter only moves up, since going back could hand out a key already in use.
			// With the counter at 10, asking for 5 leaves 10 and asking for 20 gives 20.
			Found->NextSessionKey = Key > Found->NextSessionKey ? Key : Found->NextSessionKey;
		}
	}

	void FOnlineCloud::SetProcessAddress(const FString& ProcessName, const FString& Address)
	{
		State->ProcessAddresses.Add(ProcessName, Address);
	}

	void FOnlineCloud::SetPorts(int32 GamePort, int32 BeaconPort)
	{
		State->GamePort = GamePort;
		State->BeaconPort = BeaconPort;
	}

	void FOnlineCloud::SetExternalAuthTokenLifetime(const FTimespan& Lifetime)
	{
		// A refused value leaves the earlier lifetime in force.
		if (Lifetime <= FTimespan::Zero())
		{
			UE_LOG(LogOnlineServices, Warning, "SetExternalAuthTokenLifetime: the lifetime must be positive, got %f seconds", Lifetime.GetTotalSeconds());
			return;
		}
		State->ExternalAuthTokenLifetime = Lifetime;
	}

	FTimespan FOnlineCloud::GetExternalAuthTokenLifetime() const
	{
		return State->ExternalAuthTokenLifetime;
	}

	int32 FOnlineCloud::NumExternalAuthTokens()
	{
		// Drops expired tokens before counting, so this query also changes the state.
		State->ForgetExpiredTokens(FPlatformTime::Seconds());
		return State->IssuedTokens.Num();
	}

	// Connectivity -----------------------------------------------------------------------------

	void FOnlineCloud::SetConnectionStatus(FName Provider, EOnlineServicesConnectionStatus Status, const FString& ProcessName)
	{
		FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetConnectionStatus"));
		if (!Found)
		{
			return;
		}
		// An empty process name addresses the whole provider and clears the settings of single
		// processes. If "Server" was set to NotConnected, a later provider-wide Connected removes
		// that entry too.
		if (ProcessName.IsEmpty())
		{
			Found->ConnectionStatus = Status;
			Found->ProcessConnectionStatus.Empty();
		}
		else
		{
			Found->ProcessConnectionStatus.Add(ProcessName, Status);
		}
		// Must follow the writes above, because it compares each endpoint's status now with the
		// one it last saw. Endpoints whose status stayed the same get no event.
		FConnectivityCloud::NotifyStatusChanges(*State, Found->Name);
	}

	// Behaviour --------------------------------------------------------------------------------

	void FOnlineCloud::SetCallTiming(FName Provider, EOnlineCallTiming Timing)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetCallTiming")))
		{
			Found->Timing = Timing;
			// Timings of single calls are dropped as well, so set the provider-wide timing first
			// and the exceptions after it.
			Found->CallTimings.Empty();
		}
	}

	void FOnlineCloud::SetCallTiming(FName Provider, FName Call, EOnlineCallTiming Timing)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetCallTiming")))
		{
			Found->CallTimings.Add(Call, Timing);
		}
	}

	void FOnlineCloud::SetLoginEventOrder(FName Provider, ELoginEventOrder Order)
	{
		if (FCloudProvider* Found = FindProviderLogged(*State, Provider, TEXT("SetLoginEventOrder")))
		{
			Found->LoginEventOrder = Order;
		}
	}

	void FOnlineCloud::FailCalls(FName Provider, FName Call, const FOnlineError& Error, int32 Count, const FString& ProcessName)
	{
		// A count of 0 adds no rule, and every negative count is stored as -1, so -5 and -1 make
		// the same rule. New rules join the earlier ones instead of replacing them.
		if (Count == 0)
		{
			return;
		}
		State->Faults.Add(FFaultRule{Provider, Call, ProcessName, Error, Count < 0 ? -1 : Count});
	}

	void FOnlineCloud::ClearFailures()
	{
		State->Faults.Reset();
	}

	void FOnlineCloud::HoldCalls(FName Provider, FName Call, const FString& ProcessName)
	{
		State->Holds.Add(FHoldRule{Provider, Call, ProcessName});
	}

	void FOnlineCloud::StopHolding(FName Provider, FName Call)
	{
		// None matches every provider or call. The process name is not compared, so rules limited
		// to one process go as well. Calls already held are not touched; they wait for
		// ReleaseHeldCalls.
		State->Holds.RemoveAll([Provider, Call](const FHoldRule& Rule)
		{
			return (Provider.IsNone() || Rule.Provider == Provider) && (Call.IsNone() || Rule.Call == Call);
		});
	}

	int32 FOnlineCloud::NumHeldCalls(FName Provider, FName Call) const
	{
		int32 Count = 0;
		for (const FHeldCall& Held : State->HeldCalls)
		{
			// Matches as StopHolding does: None for both arguments counts every held call, and a
			// given name narrows the count.
			Count += (Provider.IsNone() || Held.Provider == Provider) && (Call.IsNone() || Held.Call == Call) ? 1 : 0;
		}
		return Count;
	}

	namespace
	{
		// Shared by both ReleaseHeldCalls overloads. Error is handed to each matching call, and
		// null means a release without an error. The return value counts the calls taken out here,
		// not any that get held while these run.
		int32 Release(FOnlineCloudState& State, FName Provider, FName Call, const FOnlineError* Error)
		{
			// Take them out first: a released call may make (and hold) new calls.
			TArray<FHeldCall> Released;
			// The predicate copies each match while removing it, so the calls are released in the
			// order in which they stood in HeldCalls.
			State.HeldCalls.RemoveAll([&](const FHeldCall& Held)
			{
				if ((Provider.IsNone() || Held.Provider == Provider) && (Call.IsNone() || Held.Call == Call))
				{
					Released.Add(Held);
					return true;
				}
				return false;
			});
			for (const FHeldCall& Held : Released)
			{
				Held.Release(Error);
			}
			return Released.Num();
		}
	}

	int32 FOnlineCloud::ReleaseHeldCalls(FName Provider, FName Call)
	{
		return Release(*State, Provider, Call, nullptr);
	}

	int32 FOnlineCloud::ReleaseHeldCalls(FName Provider, FName Call, const FOnlineError& Error)
	{
		return Release(*State, Provider, Call, &Error);
	}

	// Events raised by tests -------------------------------------------------------------------

	void FOnlineCloud::RaiseUISessionJoinRequested(FName Provider, const FString& AccountName, uint64 SessionKey, const FString& ProcessName)
	{
		FCloudAccount* Account = FindAccountLogged(*State, Provider, AccountName, TEXT("RaiseUISessionJoinRequested"));
		// Null for an unknown provider, but Account is null then too, so the next line does not
		// dereference it.
		FCloudProvider* Found = State->FindProvider(Provider);
		FCloudSession* Session = Account ? Found->Sessions.Find(SessionKey) : nullptr;
		if (!Session)
		{
			if (Account)
			{
				UE_LOG(LogOnlineServices, Error, "FOnlineCloud::RaiseUISessionJoinRequested: unknown session %llu of '%s'", static_cast<unsigned long long>(SessionKey), Provider.GetPlainNameString());
			}
			return;
		}
		// Done before any event is posted, so a handler that joins straight away already finds the
		// account invited.
		Session->Invited.Add(Account->Key);
		// The posted function keeps keys rather than pointers, because the account or session
		// could be gone by the time it runs.
		const uint64 AccountKey = Account->Key;
		for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : State->GetEndpoints(Found->Name, ProcessName))
		{
			// Endpoints that do not have the account as a local user are skipped. If none has it,
			// the call still leaves the invitation behind.
			if (Endpoint->IsLocalUser(AccountKey))
			{
				State->PostEvent(*Endpoint, [AccountKey, SessionKey](FOnlineServicesCloud& Target)
				{
					// Ids are made by the target itself, as the same key can have a different id
					// in each process.
					FUISessionJoinRequested Event;
					Event.LocalAccountId = Target.ToAccountId(AccountKey);
					Event.Result = TResult<FOnlineSessionId, FOnlineError>(Target.ToSessionId(SessionKey));
					Event.JoinRequestedSource = EUISessionJoinRequestedSource::FromInvitation;
					Target.GetSessions().BroadcastUISessionJoinRequested(Event);
				});
			}
		}
	}

	void FOnlineCloud::RaiseUISessionJoinRequested(FName Provider, const FString& AccountName, const FOnlineError& Error, const FString& ProcessName)
	{
		// The failed form of the request: no session is looked up and nobody is invited. Endpoints
		// with the account as a local user receive the error as the result.
		FCloudAccount* Account = FindAccountLogged(*State, Provider, AccountName, TEXT("RaiseUISessionJoinRequested"));
		if (!Account)
		{
			return;
		}
		const uint64 AccountKey = Account->Key;
		for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : State->GetEndpoints(State->FindProvider(Provider)->Name, ProcessName))
		{
			if (Endpoint->IsLocalUser(AccountKey))
			{
				// Error is captured by copy, since the caller's reference may be gone before
				// delivery.
				State->PostEvent(*Endpoint, [AccountKey, Error](FOnlineServicesCloud& Target)
				{
					FUISessionJoinRequested Event;
					Event.LocalAccountId = Target.ToAccountId(AccountKey);
					Event.Result = TResult<FOnlineSessionId, FOnlineError>(Error);
					Target.GetSessions().BroadcastUISessionJoinRequested(Event);
				});
			}
		}
	}

	namespace
	{
		// Calls Function directly instead of posting it, so the broadcast has happened when this
		// returns. The process must already have made services for the provider; otherwise an
		// error is logged and the event is dropped.
		template <typename FunctionType>
		void RaiseIn(FOnlineCloudState& State, FProcessContext& Process, FName Provider, FunctionType&& Function)
		{
			// The local shared pointer keeps the services alive even if a handler releases them
			// during the broadcast.
			const std::shared_ptr<FOnlineServicesCloud> Endpoint = FindEndpoint(State, Provider, Process);
			if (!Endpoint)
			{
				UE_LOG(LogOnlineServices, Error, "FOnlineCloud::RaiseEvent: process '%s' has no '%s' services", *Process.GetName(), Provider.GetPlainNameString());
				return;
			}
			// Makes Process the current one while handlers run, so that per-process lookups such
			// as the id registry resolve there and not in the caller's process.
			FProcessScope Scope(Process);
			Function(*Endpoint);
		}
	}

	// The event goes out exactly as given and the cloud's state stays as it is: raising a login
	// event logs nobody in. This holds for the other overloads too. Ids in the event should come
	// from Process.
	void FOnlineCloud::RaiseEvent(FProcessContext& Process, FName Provider, const FAuthLoginStatusChanged& Event)
	{
		RaiseIn(*State, Process, Provider, [&](FOnlineServicesCloud& Target) { Target.GetAuth().BroadcastLoginStatusChanged(Event); });
	}

	// Neither the provider's status nor the one the process last saw changes, so a later
	// SetConnectionStatus compares as if this event had not happened.
	void FOnlineCloud::RaiseEvent(FProcessContext& Process, FName Provider, const FConnectionStatusChanged& Event)
	{
		RaiseIn(*State, Process, Provider, [&](FOnlineServicesCloud& Target) { Target.GetConnectivity().BroadcastConnectionStatusChanged(Event); });
	}

	void FOnlineCloud::RaiseEvent(FProcessContext& Process, FName Provider, const FRelationshipUpdated& Event)
	{
		RaiseIn(*State, Process, Provider, [&](FOnlineServicesCloud& Target) { Target.GetSocial().BroadcastRelationshipUpdated(Event); });
	}

	void FOnlineCloud::RaiseEvent(FProcessContext& Process, FName Provider, const FPresenceUpdated& Event)
	{
		RaiseIn(*State, Process, Provider, [&](FOnlineServicesCloud& Target) { Target.GetPresence().BroadcastPresenceUpdated(Event); });
	}

	void FOnlineCloud::RaiseEvent(FProcessContext& Process, FName Provider, const FStatsUpdated& Event)
	{
		RaiseIn(*State, Process, Provider, [&](FOnlineServicesCloud& Target) { Target.GetStats().BroadcastStatsUpdated(Event); });
	}

	void FOnlineCloud::RaiseEvent(FProcessContext& Process, FName Provider, const FSessionUpdated& Event)
	{
		RaiseIn(*State, Process, Provider, [&](FOnlineServicesCloud& Target) { Target.GetSessions().BroadcastSessionUpdated(Event); });
	}

	// Skips what RaiseUISessionJoinRequested does first: no invitation is recorded, and there is
	// no check that the account is a local user.
	void FOnlineCloud::RaiseEvent(FProcessContext& Process, FName Provider, const FUISessionJoinRequested& Event)
	{
		RaiseIn(*State, Process, Provider, [&](FOnlineServicesCloud& Target) { Target.GetSessions().BroadcastUISessionJoinRequested(Event); });
	}

	// The call log -----------------------------------------------------------------------------

	const TArray<FOnlineCallRecord>& FOnlineCloud::GetCallLog() const
	{
		// A reference to the live log: it grows with later calls and ClearCallLog empties it. Use
		// FindCalls for a copy that stays put.
		return State->CallLog;
	}

	TArray<FOnlineCallRecord> FOnlineCloud::FindCalls(FName Provider, FName Call, const FString& ProcessName) const
	{
		return State->CallLog.FilterByPredicate([&](const FOnlineCallRecord& Record)
		{
			// None and an empty process name match everything, so leaving all three open copies
			// the whole log.
			return (Provider.IsNone() || Record.Provider == Provider) && (Call.IsNone() || Record.Call == Call) && (ProcessName.IsEmpty() || Record.Process == ProcessName);
		});
	}

	int32 FOnlineCloud::CountCalls(FName Provider, FName Call, const FString& ProcessName) const
	{
		return FindCalls(Provider, Call, ProcessName).Num();
	}

	void FOnlineCloud::ClearCallLog()
	{
		State->CallLog.Reset();
	}
}
