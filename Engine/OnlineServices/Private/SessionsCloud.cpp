/*
 * Keeps game sessions in provider state shared by the processes attached to the cloud, while each
 * process keeps its own names for the sessions it takes part in. Calls that change a session check
 * their input, find the shared record by local name or by id, change it, raise its Version and
 * then post events to the processes that hold a name for it. Version also tells GetSnapshot when
 * to rebuild the read-only view handed to callers, so a change to anything that view shows has to
 * raise it. Key 0 stands for no account or no session.
 */
#include "SessionsCloud.h"

namespace UE::Online
{
	const TCHAR* LexToString(ESessionJoinPolicy Value)
	{
		switch (Value)
		{
		case ESessionJoinPolicy::Public: return TEXT("Public");
		case ESessionJoinPolicy::FriendsOnly: return TEXT("FriendsOnly");
		case ESessionJoinPolicy::InviteOnly: return TEXT("InviteOnly");
		}
		// Reached only by a value outside the enum. The names above also end up in the access
		// error of JoinSession, as in "the session is InviteOnly".
		return TEXT("Invalid");
	}

	namespace
	{
		// Joins the settings as name=type:value for the call summaries, in the map's own order: an
		// Int64 3 under Map and a true Bool under Ranked give "Map=Int64:3,Ranked=Bool:true". An
		// empty map gives an empty string.
		FString DescribeSettings(const FCustomSessionSettingsMap& Settings)
		{
			FString Out;
			for (const TPair<FSchemaAttributeId, FCustomSessionSetting>& Pair : Settings)
			{
				Out += Out.IsEmpty() ? FString() : FString(TEXT(","));
				Out += FString::Printf("%s=%s", Pair.Key.GetPlainNameString(), *Pair.Value.Data.ToLogString());
			}
			return Out;
		}

		// Tests a setting (Left) against a filter value (Right). Equality needs the same type on
		// both sides, but ordering mixes the two number types: Int64 3 is greater than Double 2.5,
		// yet it does not equal Double 3.0.
		bool Compare(const FSchemaVariant& Left, EOnlineComparisonOp Op, const FSchemaVariant& Right)
		{
			if (Op == EOnlineComparisonOp::Equals)
			{
				return Left == Right;
			}
			if (Op == EOnlineComparisonOp::NotEquals)
			{
				return !(Left == Right);
			}
			const bool bNumbers = (Left.GetType() == ESchemaAttributeType::Int64 || Left.GetType() == ESchemaAttributeType::Double)
				&& (Right.GetType() == ESchemaAttributeType::Int64 || Right.GetType() == ESchemaAttributeType::Double);
			// Strings, bools and empty values have no order here, so an ordering filter on them
			// fails instead of comparing the getters' defaults.
			if (!bNumbers)
			{
				return false;
			}
			const double A = Left.GetType() == ESchemaAttributeType::Int64 ? static_cast<double>(Left.GetInt64()) : Left.GetDouble();
			const double B = Right.GetType() == ESchemaAttributeType::Int64 ? static_cast<double>(Right.GetInt64()) : Right.GetDouble();
			switch (Op)
			{
			case EOnlineComparisonOp::GreaterThan: return A > B;
			case EOnlineComparisonOp::GreaterThanEquals: return A >= B;
			case EOnlineComparisonOp::LessThan: return A < B;
			case EOnlineComparisonOp::LessThanEquals: return A <= B;
			default: return false;
			}
		}
	}

	FString FSessionCloud::ToLogString() const
	{
		// The qualification is needed: inside this method the plain name ToLogString finds the
		// member and hides the free functions that print ids.
		return FString::Printf("%s(Owner=%s Members=%d Max=%u)", *UE::Online::ToLogString(SessionId), *UE::Online::ToLogString(OwnerAccountId), Members.Num(), Settings.NumMaxConnections);
	}

	// Returns the view cached for the session, rebuilding it when there is none yet or when the
	// session's Version has moved on. Repeated reads of an unchanged session therefore share one
	// object. Code that changes members, owner or settings without raising Version would leave
	// callers with the old view.
	TSharedRef<const ISession> FSessionsCloud::GetSnapshot(const FCloudSession& Session) const
	{
		FSnapshot& Cached = Snapshots.FindOrAdd(Session.Key);
		if (!Cached.Session || Cached.Version != Session.Version)
		{
			std::shared_ptr<FSessionCloud> View = std::make_shared<FSessionCloud>();
			View->SessionId = Services.ToSessionId(Session.Key);
			View->OwnerAccountId = Services.ToAccountId(Session.OwnerKey);
			View->Settings = Session.Settings;
			View->Members.Reserve(Session.Members.Num());
			for (const uint64 Member : Session.Members)
			{
				View->Members.Add(Services.ToAccountId(Member));
			}
			const uint32 Count = static_cast<uint32>(Session.Members.Num());
			// With a limit of 4 and 3 members, 1 connection is open. The owner may lower the limit
			// below the current member count, and with 5 members the unsigned 4 - 5 would wrap to
			// a huge number, so that case gives 0.
			View->NumOpenConnections = Session.Settings.NumMaxConnections > Count ? Session.Settings.NumMaxConnections - Count : 0;
			View->bJoinable = Session.Settings.bAllowNewMembers && !Session.IsFull();
			// The old view is replaced, not altered, so a caller that still holds it keeps a
			// consistent picture of the earlier version.
			Cached.Session = std::move(View);
			Cached.Version = Session.Version;
		}
		return TSharedRef<const ISession>(std::static_pointer_cast<const ISession>(Cached.Session));
	}

	// Scans this process's names for the session and returns the first match, or null if it has
	// none. The pointer leads into LocalSessions, so copy the name before changing that map.
	const FName* FSessionsCloud::FindLocalName(uint64 SessionKey) const
	{
		for (const TPair<FName, FLocalSession>& Pair : LocalSessions)
		{
			if (Pair.Value.SessionKey == SessionKey)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}

	// Drops both the names and the cached view this process has for the session. It leaves the
	// shared record alone; DestroyCloudSession removes that.
	void FSessionsCloud::ForgetSession(uint64 SessionKey)
	{
		LocalSessions.RemoveAll([SessionKey](const TPair<FName, FLocalSession>& Pair) { return Pair.Value.SessionKey == SessionKey; });
		Snapshots.Remove(SessionKey);
	}

	// Resolves a local name to the shared record, or null. A name whose session has ended is
	// erased on the way, which frees it for CreateSession and JoinSession to use again. OutLocal
	// may be null; otherwise it is set on every path, and it is non-null exactly when a session is
	// returned.
	FCloudSession* FSessionsCloud::FindNamedSession(FName SessionName, FLocalSession** OutLocal)
	{
		FLocalSession* Local = LocalSessions.Find(SessionName);
		FCloudSession* Session = Local ? Services.GetProvider()->Sessions.Find(Local->SessionKey) : nullptr;
		if (Local && !Session)
		{
			// The session ended while this process still knew it by name.
			LocalSessions.Remove(SessionName);
			Local = nullptr;
		}
		if (OutLocal)
		{
			*OutLocal = Local;
		}
		return Session;
	}

	// Decides whether an account may see or enter the session. The owner, members and invited
	// accounts pass whatever the policy says, and everyone passes when the provider does not
	// enforce policies. Capacity and bAllowNewMembers are not looked at here; callers that care
	// test them separately.
	bool FSessionsCloud::MayAccess(const FCloudProvider& Provider, const FCloudSession& Session, uint64 SearcherKey) const
	{
		if (!Provider.bEnforceJoinPolicy || Session.OwnerKey == SearcherKey || Session.Members.Contains(SearcherKey) || Session.Invited.Contains(SearcherKey))
		{
			return true;
		}
		switch (Session.Settings.JoinPolicy)
		{
		case ESessionJoinPolicy::Public:
			return true;
		case ESessionJoinPolicy::FriendsOnly:
		{
			// The owner's side of the relationship is what counts, not the searcher's or that of
			// other members. An owner the provider does not know admits nobody.
			const FCloudAccount* Owner = Provider.FindAccount(Session.OwnerKey);
			return Owner && Owner->GetRelationship(SearcherKey) == ERelationship::Friend;
		}
		case ESessionJoinPolicy::InviteOnly:
			return false;
		}
		return false;
	}

	// The filters are joined by AND, so an empty list matches every session. A session that lacks
	// the setting fails the filter whatever the operator, NotEquals included.
	bool FSessionsCloud::MatchesFilters(const FCloudSession& Session, const TArray<FFindSessionsSearchFilter>& Filters) const
	{
		for (const FFindSessionsSearchFilter& Filter : Filters)
		{
			const FCustomSessionSetting* Setting = Session.Settings.CustomSettings.Find(Filter.Key);
			if (!Setting || !Compare(Setting->Data, Filter.ComparisonOp, Filter.Value))
			{
				return false;
			}
		}
		return true;
	}

	// Ends a session for everyone: removes the shared record, posts a last event to the processes
	// that have a name for it, and clears what each process remembers. An unknown provider or key
	// is tolerated, and leftover local names are still cleared. Pointers to the session are
	// dangling once this returns.
	void FSessionsCloud::DestroyCloudSession(FOnlineCloudState& Cloud, FName Provider, uint64 SessionKey)
	{
		FCloudProvider* Found = Cloud.FindProvider(Provider);
		const FCloudSession* Session = Found ? Found->Sessions.Find(SessionKey) : nullptr;
		// Copied before the removal below destroys the record that Session points to; the events
		// still need the list.
		const TArray<uint64> Members = Session ? Session->Members : TArray<uint64>();
		if (Found)
		{
			Found->Sessions.Remove(SessionKey);
		}
		for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : Cloud.GetEndpoints(Provider))
		{
			FSessionsCloud& Sessions = Endpoint->GetSessions();
			// This points into LocalSessions, and ForgetSession at the end of the loop erases that
			// entry, so the event takes a copy of the name.
			const FName* Name = Sessions.FindLocalName(SessionKey);
			if (Name)
			{
				// The processes that still knew it hear that everyone is out, under the name they
				// knew it by; by the time the event arrives no session has that name any more.
				Cloud.PostEvent(*Endpoint, [SessionName = *Name, Members](FOnlineServicesCloud& Target)
				{
					FSessionsCloud& TargetSessions = Target.GetSessions();
					if (TargetSessions.LocalSessions.Contains(SessionName))
					{
						// The name belongs to another session by now: the event would be read as its own.
						return;
					}
					FSessionUpdated Event;
					Event.SessionName = SessionName;
					for (const uint64 Key : Members)
					{
						Event.SessionUpdate.RemovedSessionMembers.Add(Target.ToAccountId(Key));
					}
					TargetSessions.BroadcastSessionUpdated(Event);
				});
			}
			// Done for processes without a name too, since GetSessionById can have left a cached
			// view there.
			Sessions.ForgetSession(SessionKey);
		}
	}

	// Tells each process that has a name for the session what changed, translating account keys
	// into ids of the receiving process. An empty update posts nothing. Change the record and its
	// Version first, so that a listener reading the session back gets the new state.
	void FSessionsCloud::NotifySessionUpdated(FOnlineCloudState& Cloud, FName Provider, uint64 SessionKey, const FCloudSessionUpdate& Update)
	{
		if (Update.IsEmpty())
		{
			return;
		}
		for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : Cloud.GetEndpoints(Provider))
		{
			if (!Endpoint->GetSessions().FindLocalName(SessionKey))
			{
				continue;
			}
			// The event owns copies of the key and the update, because the caller's update is a
			// local that may be gone when the event runs.
			Cloud.PostEvent(*Endpoint, [SessionKey, Update](FOnlineServicesCloud& Target)
			{
				FSessionsCloud& Sessions = Target.GetSessions();
				// Looked up again on arrival: the process may have left the session since the
				// event was posted, and then the update no longer concerns it.
				const FName* Name = Sessions.FindLocalName(SessionKey);
				if (!Name)
				{
					return;
				}
				FSessionUpdated Event;
				Event.SessionName = *Name;
				if (Update.OwnerKey.IsSet())
				{
					Event.SessionUpdate.OwnerAccountId = Target.ToAccountId(*Update.OwnerKey);
				}
				for (const uint64 Key : Update.Added)
				{
					Event.SessionUpdate.AddedSessionMembers.Add(Target.ToAccountId(Key));
				}
				for (const uint64 Key : Update.Removed)
				{
					Event.SessionUpdate.RemovedSessionMembers.Add(Target.ToAccountId(Key));
				}
				Event.SessionUpdate.SessionSettingsChanges = Update.SettingsChanges;
				Sessions.BroadcastSessionUpdated(Event);
			});
		}
	}

	// Creates the shared record with the caller as owner and first member, and ties it to
	// SessionName in this process. The name has to be free here only; other processes may use the
	// same one for other sessions. No event is posted, as no other process has a name for the new
	// session.
	TOnlineAsyncOpHandle<FCreateSession> FSessionsCloud::CreateSession(FCreateSession::Params&& Params)
	{
		// Has to be built before the lambda below takes Params by move. The other asynchronous
		// calls here keep the same order.
		FString Summary = FString::Printf("LocalAccountId=%s SessionName=%s SchemaName=%s bPresenceEnabled=%d bIsLANSession=%d NumMaxConnections=%u JoinPolicy=%s bAllowNewMembers=%d CustomSettings=%s",
			*Services.Describe(Params.LocalAccountId), Params.SessionName.GetPlainNameString(), Params.SchemaName.GetPlainNameString(), Params.bPresenceEnabled ? 1 : 0, Params.bIsLANSession ? 1 : 0,
			Params.NumMaxConnections, LexToString(Params.JoinPolicy), Params.bAllowNewMembers ? 1 : 0, *DescribeSettings(Params.CustomSettings));
		return Services.RunAsync<FCreateSession>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FCreateSession>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			if (Params.SessionName.IsNone())
			{
				return Errors::InvalidParams().WithDetails(FString(TEXT("a session needs a name")));
			}
			// FindNamedSession first drops a name whose session has ended, so such a name does not
			// block a new session.
			if (FindNamedSession(Params.SessionName))
			{
				return Errors::InvalidState().WithDetails(FString::Printf("already in a session named '%s'", Params.SessionName.GetPlainNameString()));
			}
			FCloudProvider& Provider = *Services.GetProvider();
			// The counter only moves forward, so the key of an ended session is not handed out
			// again and an old id cannot lead to a newer session.
			const uint64 Key = Provider.NextSessionKey++;
			FCloudSession& Session = Provider.Sessions.Add(Key, FCloudSession());
			Session.Key = Key;
			Session.OwnerKey = LocalKey;
			// Members stay in the order they joined, which LeaveSession relies on when it picks
			// the next owner.
			Session.Members.Add(LocalKey);
			Session.Settings.SchemaName = Params.SchemaName;
			Session.Settings.NumMaxConnections = Params.NumMaxConnections;
			Session.Settings.JoinPolicy = Params.JoinPolicy;
			Session.Settings.bAllowNewMembers = Params.bAllowNewMembers;
			Session.Settings.CustomSettings = Params.CustomSettings;
			Session.bIsLANSession = Params.bIsLANSession;
			Session.bPresenceEnabled = Params.bPresenceEnabled;
			// GetResolvedConnectString builds its address from this process.
			Session.HostProcess = Services.GetProcessName();
			LocalSessions.Add(Params.SessionName, FLocalSession{Key, {LocalKey}});
			UE_LOG(LogOnlineServices, Log, "[%s] %s: created session %llu '%s'", *Services.GetProcessName(), Provider.Name.GetPlainNameString(), static_cast<unsigned long long>(Key),
				Params.SessionName.GetPlainNameString());
			return FCreateSession::Result{};
		});
	}

	// Applies the owner's changes to the shared settings and collects only those that make a
	// difference. Setting a limit of 4 where it is already 4 changes nothing, raises no Version
	// and sends no event.
	TOnlineAsyncOpHandle<FUpdateSessionSettings> FSessionsCloud::UpdateSessionSettings(FUpdateSessionSettings::Params&& Params)
	{
		const FSessionSettingsUpdate& Mutations = Params.Mutations;
		FString Summary = FString::Printf("LocalAccountId=%s SessionName=%s", *Services.Describe(Params.LocalAccountId), Params.SessionName.GetPlainNameString());
		if (Mutations.SchemaName.IsSet())
		{
			Summary += FString::Printf(" SchemaName=%s", Mutations.SchemaName->GetPlainNameString());
		}
		if (Mutations.NumMaxConnections.IsSet())
		{
			Summary += FString::Printf(" NumMaxConnections=%u", *Mutations.NumMaxConnections);
		}
		if (Mutations.JoinPolicy.IsSet())
		{
			Summary += FString::Printf(" JoinPolicy=%s", LexToString(*Mutations.JoinPolicy));
		}
		if (Mutations.bAllowNewMembers.IsSet())
		{
			Summary += FString::Printf(" bAllowNewMembers=%d", *Mutations.bAllowNewMembers ? 1 : 0);
		}
		Summary += FString::Printf(" UpdatedCustomSettings=%s RemovedCustomSettings=%d", *DescribeSettings(Mutations.UpdatedCustomSettings), Mutations.RemovedCustomSettings.Num());
		return Services.RunAsync<FUpdateSessionSettings>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FUpdateSessionSettings>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			FCloudSession* Session = FindNamedSession(Params.SessionName);
			if (!Session)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no session named '%s'", Params.SessionName.GetPlainNameString()));
			}
			if (Session->OwnerKey != LocalKey)
			{
				return Errors::AccessDenied().WithDetails(FString(TEXT("only the session's owner changes its settings")));
			}
			const FSessionSettingsUpdate& Update = Params.Mutations;
			FSessionSettings& Settings = Session->Settings;
			FSessionSettingsChanges Changes;
			bool bChanged = false;
			if (Update.SchemaName.IsSet() && !(*Update.SchemaName == Settings.SchemaName))
			{
				Settings.SchemaName = *Update.SchemaName;
				Changes.SchemaName = Settings.SchemaName;
				bChanged = true;
			}
			if (Update.NumMaxConnections.IsSet() && *Update.NumMaxConnections != Settings.NumMaxConnections)
			{
				Settings.NumMaxConnections = *Update.NumMaxConnections;
				Changes.NumMaxConnections = Settings.NumMaxConnections;
				bChanged = true;
			}
			if (Update.JoinPolicy.IsSet() && *Update.JoinPolicy != Settings.JoinPolicy)
			{
				Settings.JoinPolicy = *Update.JoinPolicy;
				Changes.JoinPolicy = Settings.JoinPolicy;
				bChanged = true;
			}
			if (Update.bAllowNewMembers.IsSet() && *Update.bAllowNewMembers != Settings.bAllowNewMembers)
			{
				Settings.bAllowNewMembers = *Update.bAllowNewMembers;
				Changes.bAllowNewMembers = Settings.bAllowNewMembers;
				bChanged = true;
			}
			// A key not seen before is reported as added and a different value as changed; an
			// equal value is not reported.
			for (const TPair<FSchemaAttributeId, FCustomSessionSetting>& Pair : Update.UpdatedCustomSettings)
			{
				FCustomSessionSetting* Existing = Settings.CustomSettings.Find(Pair.Key);
				if (!Existing)
				{
					Settings.CustomSettings.Add(Pair.Key, Pair.Value);
					Changes.AddedCustomSettings.Add(Pair.Key, Pair.Value);
					bChanged = true;
				}
				else if (!(*Existing == Pair.Value))
				{
					*Existing = Pair.Value;
					Changes.ChangedCustomSettings.Add(Pair.Key, Pair.Value);
					bChanged = true;
				}
			}
			// Removal comes after the updates, so a name in both lists ends up removed. Names the
			// session does not have are skipped.
			for (const FSchemaAttributeId& Name : Update.RemovedCustomSettings)
			{
				if (Settings.CustomSettings.Remove(Name) > 0)
				{
					Changes.RemovedCustomSettings.Add(Name);
					bChanged = true;
				}
			}
			// However many settings changed, Version goes up once and listeners get a single
			// event.
			if (bChanged)
			{
				++Session->Version;
				FCloudSessionUpdate CloudUpdate;
				CloudUpdate.SettingsChanges = std::move(Changes);
				NotifySessionUpdated(Services.GetCloud(), Services.GetProviderName(), Session->Key, CloudUpdate);
			}
			return FUpdateSessionSettings::Result{};
		});
	}

	// Takes an account out of a session in this process and in the shared record. Unlike creating
	// or joining, it asks only that the account exists, not that it is signed in. An owner that
	// leaves either ends the session or passes it on; the destroy flag has no effect for anyone
	// else.
	TOnlineAsyncOpHandle<FLeaveSession> FSessionsCloud::LeaveSession(FLeaveSession::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s SessionName=%s bDestroySession=%d", *Services.Describe(Params.LocalAccountId), Params.SessionName.GetPlainNameString(),
			Params.bDestroySession ? 1 : 0);
		return Services.RunAsync<FLeaveSession>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FLeaveSession>
		{
			FLocalSession* Local = nullptr;
			FCloudSession* Session = FindNamedSession(Params.SessionName, &Local);
			if (!Session)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no session named '%s'", Params.SessionName.GetPlainNameString()));
			}
			const uint64 Key = Services.ToAccountKey(Params.LocalAccountId);
			if (Key == 0 || !Services.GetProvider()->FindAccount(Key))
			{
				return Errors::InvalidParams().WithDetails(FString::Printf("%s is not an account of these services", *Services.Describe(Params.LocalAccountId)));
			}
			// Kept apart because DestroyCloudSession frees the record that Session points to.
			const uint64 SessionKey = Session->Key;
			Local->LocalMembers.Remove(Key);
			// Several local accounts can share one name, so the name goes only with the last of
			// them. It goes before the events are posted, so a process whose last account leaves
			// is not told of its own departure.
			if (Local->LocalMembers.IsEmpty())
			{
				LocalSessions.Remove(Params.SessionName);
			}
			FOnlineCloudState& Cloud = Services.GetCloud();
			const FName Provider = Services.GetProviderName();
			if (Session->OwnerKey == Key && Params.bDestroySession)
			{
				UE_LOG(LogOnlineServices, Log, "[%s] %s: session %llu destroyed by its owner", *Services.GetProcessName(), Provider.GetPlainNameString(), static_cast<unsigned long long>(SessionKey));
				DestroyCloudSession(Cloud, Provider, SessionKey);
				return FLeaveSession::Result{};
			}
			FCloudSessionUpdate Update;
			// The account may already be out of the list, for instance an owner taken out by
			// RemoveSessionMember. Then no removal is reported, but the ownership below still
			// moves on.
			if (Session->Members.Remove(Key) > 0)
			{
				Update.Removed.Add(Key);
			}
			if (Session->OwnerKey == Key)
			{
				// Nobody is left to take over, so the session ends even without the destroy flag.
				if (Session->Members.IsEmpty())
				{
					DestroyCloudSession(Cloud, Provider, SessionKey);
					return FLeaveSession::Result{};
				}
				// The owner hands the session on to the member who joined first.
				Session->OwnerKey = Session->Members[0];
				Update.OwnerKey = Session->OwnerKey;
			}
			++Session->Version;
			NotifySessionUpdated(Cloud, Provider, SessionKey, Update);
			return FLeaveSession::Result{};
		});
	}

	// Searches in one of three ways, tried in this order: by session id, by a user who takes part,
	// or by filters over all sessions. The filters and the LAN flag count only in the last one. A
	// search that matches nothing succeeds with an empty list.
	TOnlineAsyncOpHandle<FFindSessions> FSessionsCloud::FindSessions(FFindSessions::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s MaxResults=%u bFindLAN=%d Filters=%d SessionId=%s TargetUser=%s", *Services.Describe(Params.LocalAccountId), Params.MaxResults,
			Params.bFindLAN ? 1 : 0, Params.Filters.Num(), Params.SessionId.IsSet() ? *Services.Describe(*Params.SessionId) : "", Params.TargetUser.IsSet() ? *Services.Describe(*Params.TargetUser) : "");
		return Services.RunAsync<FFindSessions>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FFindSessions>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const FCloudProvider& Provider = *Services.GetProvider();
			FFindSessions::Result Result;
			// A limit of 0 means no limit. With a limit of 2, this turns true once two ids are in
			// the result.
			auto Full = [&Result, &Params] { return Params.MaxResults != 0 && static_cast<uint32>(Result.FoundSessionIds.Num()) >= Params.MaxResults; };
			if (Params.SessionId.IsSet())
			{
				// Whoever holds a session's id (an invite, a friend's presence) may look it up.
				const uint64 Key = Services.ToSessionKey(*Params.SessionId);
				if (Key != 0 && Provider.Sessions.Contains(Key))
				{
					Result.FoundSessionIds.Add(*Params.SessionId);
				}
				return Result;
			}
			if (Params.TargetUser.IsSet())
			{
				const uint64 TargetKey = Services.ToAccountKey(*Params.TargetUser);
				if (TargetKey == 0 || !Provider.FindAccount(TargetKey))
				{
					return Errors::InvalidParams().WithDetails(FString::Printf("%s is not an account of these services", *Services.Describe(*Params.TargetUser)));
				}
				// Sessions that are full or closed to new members are listed here as well; only
				// the target's membership and the searcher's access decide.
				for (const TPair<uint64, FCloudSession>& Pair : Provider.Sessions)
				{
					if (!Full() && Pair.Value.Members.Contains(TargetKey) && MayAccess(Provider, Pair.Value, LocalKey))
					{
						Result.FoundSessionIds.Add(Services.ToSessionId(Pair.Key));
					}
				}
				return Result;
			}
			for (const TPair<uint64, FCloudSession>& Pair : Provider.Sessions)
			{
				const FCloudSession& Session = Pair.Value;
				if (Full())
				{
					break;
				}
				// The general search offers only sessions the caller could join right now. The LAN
				// flag must match exactly, so one search never returns both kinds.
				if (Session.bIsLANSession == Params.bFindLAN && Session.Settings.bAllowNewMembers && !Session.IsFull() && MayAccess(Provider, Session, LocalKey)
					&& MatchesFilters(Session, Params.Filters))
				{
					Result.FoundSessionIds.Add(Services.ToSessionId(Pair.Key));
				}
			}
			return Result;
		});
	}

	// Enters a session by id and ties it to a local name. The checks come before the first change
	// to the shared record, so a refused join leaves the session as it was.
	TOnlineAsyncOpHandle<FJoinSession> FSessionsCloud::JoinSession(FJoinSession::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s SessionName=%s SessionId=%s bPresenceEnabled=%d", *Services.Describe(Params.LocalAccountId), Params.SessionName.GetPlainNameString(),
			*Services.Describe(Params.SessionId), Params.bPresenceEnabled ? 1 : 0);
		return Services.RunAsync<FJoinSession>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FJoinSession>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			if (Params.SessionName.IsNone())
			{
				return Errors::InvalidParams().WithDetails(FString(TEXT("a session needs a name")));
			}
			FCloudProvider& Provider = *Services.GetProvider();
			const uint64 SessionKey = Services.ToSessionKey(Params.SessionId);
			FCloudSession* Session = SessionKey != 0 ? Provider.Sessions.Find(SessionKey) : nullptr;
			if (!Session)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no session %s", *Services.Describe(Params.SessionId)));
			}
			FLocalSession* Local = nullptr;
			FCloudSession* Named = FindNamedSession(Params.SessionName, &Local);
			// The same name for the same session is fine: that is how a second local account joins
			// alongside the first.
			if (Named && Named != Session)
			{
				return Errors::InvalidState().WithDetails(FString::Printf("already in another session named '%s'", Params.SessionName.GetPlainNameString()));
			}
			// An account that is already a member, say through AddSessionMember, skips the
			// admission checks. Joining then only ties it to the local name, even if the session
			// has filled up or closed since.
			const bool bMember = Session->Members.Contains(LocalKey);
			if (!bMember)
			{
				if (!Session->Settings.bAllowNewMembers)
				{
					return Errors::AccessDenied().WithDetails(FString(TEXT("the session takes no new members")));
				}
				if (Session->IsFull())
				{
					return Errors::AccessDenied().WithDetails(FString(TEXT("the session is full")));
				}
				if (!MayAccess(Provider, *Session, LocalKey))
				{
					return Errors::AccessDenied().WithDetails(FString::Printf("the session is %s", LexToString(Session->Settings.JoinPolicy)));
				}
			}
			// The name must be stored before NotifySessionUpdated runs, which passes over
			// processes that have none; this way the joining process hears of its new member too.
			if (!Local)
			{
				Local = &LocalSessions.Add(Params.SessionName, FLocalSession{SessionKey, {}});
			}
			Local->LocalMembers.AddUnique(LocalKey);
			// Joining uses up the invitation: after leaving, the account needs a new one where the
			// policy asks for it.
			Session->Invited.Remove(LocalKey);
			if (!bMember)
			{
				Session->Members.Add(LocalKey);
				++Session->Version;
				FCloudSessionUpdate Update;
				Update.Added.Add(LocalKey);
				NotifySessionUpdated(Services.GetCloud(), Provider.Name, SessionKey, Update);
			}
			UE_LOG(LogOnlineServices, Log, "[%s] %s: joined session %llu as '%s'", *Services.GetProcessName(), Provider.Name.GetPlainNameString(), static_cast<unsigned long long>(SessionKey),
				Params.SessionName.GetPlainNameString());
			return FJoinSession::Result{};
		});
	}

	// Adds an account to a session this process knows by name. The account has to exist with the
	// provider but need not be signed in here. The local member list is not touched, so the
	// account does not keep the name alive in LeaveSession.
	TOnlineAsyncOpHandle<FAddSessionMember> FSessionsCloud::AddSessionMember(FAddSessionMember::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s SessionName=%s", *Services.Describe(Params.LocalAccountId), Params.SessionName.GetPlainNameString());
		return Services.RunAsync<FAddSessionMember>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FAddSessionMember>
		{
			FCloudSession* Session = FindNamedSession(Params.SessionName);
			if (!Session)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no session named '%s'", Params.SessionName.GetPlainNameString()));
			}
			const FCloudAccount* Account = Services.FindAccount(Params.LocalAccountId);
			if (!Account)
			{
				return Errors::InvalidParams().WithDetails(FString::Printf("%s is not an account of these services", *Services.Describe(Params.LocalAccountId)));
			}
			// Adding a member twice succeeds without a new Version or event, and it is tested
			// before capacity so that it also works in a full session.
			if (Session->Members.Contains(Account->Key))
			{
				return FAddSessionMember::Result{};
			}
			if (Session->IsFull())
			{
				return Errors::AccessDenied().WithDetails(FString(TEXT("the session is full")));
			}
			Session->Members.Add(Account->Key);
			++Session->Version;
			FCloudSessionUpdate Update;
			Update.Added.Add(Account->Key);
			NotifySessionUpdated(Services.GetCloud(), Services.GetProviderName(), Session->Key, Update);
			return FAddSessionMember::Result{};
		});
	}

	// Takes an account off the shared member list only. Local names stay as they are, so a process
	// that knows the session, the removed account's included, still gets the event.
	TOnlineAsyncOpHandle<FRemoveSessionMember> FSessionsCloud::RemoveSessionMember(FRemoveSessionMember::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s SessionName=%s", *Services.Describe(Params.LocalAccountId), Params.SessionName.GetPlainNameString());
		return Services.RunAsync<FRemoveSessionMember>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FRemoveSessionMember>
		{
			FCloudSession* Session = FindNamedSession(Params.SessionName);
			if (!Session)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no session named '%s'", Params.SessionName.GetPlainNameString()));
			}
			const uint64 Key = Services.ToAccountKey(Params.LocalAccountId);
			// The removal doubles as the membership test: an unknown account and one that is not a
			// member both end in NotFound, with nothing changed.
			if (Key == 0 || Session->Members.Remove(Key) == 0)
			{
				return Errors::NotFound().WithDetails(FString::Printf("%s is not a member", *Services.Describe(Params.LocalAccountId)));
			}
			// The owner stays the owner until it leaves.
			++Session->Version;
			FCloudSessionUpdate Update;
			Update.Removed.Add(Key);
			NotifySessionUpdated(Services.GetCloud(), Services.GetProviderName(), Session->Key, Update);
			return FRemoveSessionMember::Result{};
		});
	}

	// Being const, this cannot use FindNamedSession, which erases stale names. It does the same
	// two lookups and reports a stale name as NotFound, leaving the entry in place.
	TOnlineResult<FGetSessionByName> FSessionsCloud::GetSessionByName(FGetSessionByName::Params&& Params) const
	{
		return Services.RunSync<FGetSessionByName>(FString::Printf("LocalName=%s", Params.LocalName.GetPlainNameString()), [&]() -> TOnlineResult<FGetSessionByName>
		{
			const FLocalSession* Local = LocalSessions.Find(Params.LocalName);
			const FCloudSession* Session = Local ? Services.GetProvider()->Sessions.Find(Local->SessionKey) : nullptr;
			if (!Session)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no session named '%s'", Params.LocalName.GetPlainNameString()));
			}
			return FGetSessionByName::Result{GetSnapshot(*Session)};
		});
	}

	// Works for any live session of the provider, with no need for a local name, membership or
	// sign-in. The view is cached in this process all the same.
	TOnlineResult<FGetSessionById> FSessionsCloud::GetSessionById(FGetSessionById::Params&& Params) const
	{
		return Services.RunSync<FGetSessionById>(FString::Printf("SessionId=%s", *Services.Describe(Params.SessionId)), [&]() -> TOnlineResult<FGetSessionById>
		{
			const uint64 Key = Services.ToSessionKey(Params.SessionId);
			const FCloudSession* Session = Key != 0 ? Services.GetProvider()->Sessions.Find(Key) : nullptr;
			if (!Session)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no session %s", *Services.Describe(Params.SessionId)));
			}
			return FGetSessionById::Result{GetSnapshot(*Session)};
		});
	}

	// Builds the "address:port" text for reaching the process that created the session. The
	// address depends on the session, while the port comes from the cloud-wide settings and is
	// chosen by PortType.
	TOnlineResult<FGetResolvedConnectString> FSessionsCloud::GetResolvedConnectString(FGetResolvedConnectString::Params&& Params) const
	{
		FString Summary = FString::Printf("LocalAccountId=%s LobbyId=%s SessionId=%s PortType=%s", *Services.Describe(Params.LocalAccountId), *Services.Describe(Params.LobbyId),
			*Services.Describe(Params.SessionId), Params.PortType.GetPlainNameString());
		return Services.RunSync<FGetResolvedConnectString>(std::move(Summary), [&]() -> TOnlineResult<FGetResolvedConnectString>
		{
			if (Services.GetLocalUserKey(Params.LocalAccountId) == 0)
			{
				return Errors::NotLoggedIn();
			}
			// A valid lobby id is refused even when a session id comes with it, so callers must
			// leave it unset for sessions.
			if (Params.LobbyId.IsValid())
			{
				return Errors::NotImplemented().WithDetails(FString(TEXT("these services have no lobbies")));
			}
			const uint64 Key = Services.ToSessionKey(Params.SessionId);
			const FCloudSession* Session = Key != 0 ? Services.GetProvider()->Sessions.Find(Key) : nullptr;
			if (!Session)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no session %s", *Services.Describe(Params.SessionId)));
			}
			const FOnlineCloudState& Cloud = Services.GetCloud();
			int32 Port = 0;
			// Just two port types are known; any other name is an error rather than an address
			// with port 0.
			if (Params.PortType == NAME_GamePort)
			{
				Port = Cloud.GamePort;
			}
			else if (Params.PortType == FName(TEXT("BeaconPort")))
			{
				Port = Cloud.BeaconPort;
			}
			else
			{
				return Errors::InvalidParams().WithDetails(FString::Printf("unknown port type '%s'", Params.PortType.GetPlainNameString()));
			}
			return FGetResolvedConnectString::Result{FString::Printf("%s:%d", *Cloud.GetProcessAddress(Session->HostProcess), Port)};
		});
	}
}
