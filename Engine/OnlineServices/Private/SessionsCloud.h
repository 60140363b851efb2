#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	// A session as one process saw it at one version; never changes after it is made.
	class FSessionCloud final : public ISession
	{
	public:
		FAccountId GetOwnerAccountId() const override { return OwnerAccountId; }
		FOnlineSessionId GetSessionId() const override { return SessionId; }
		uint32 GetNumOpenConnections() const override { return NumOpenConnections; }
		const FSessionSettings& GetSessionSettings() const override { return Settings; }
		const TArray<FAccountId>& GetSessionMembers() const override { return Members; }
		bool IsJoinable() const override { return bJoinable; }
		FString ToLogString() const override;

		FAccountId OwnerAccountId;
		FOnlineSessionId SessionId;
		uint32 NumOpenConnections = 0;
		FSessionSettings Settings;
		TArray<FAccountId> Members;
		bool bJoinable = false;
	};

	// A change of a cloud session, in cloud numbers, for the session-updated event.
	struct FCloudSessionUpdate
	{
		TOptional<uint64> OwnerKey;
		TArray<uint64> Added;
		TArray<uint64> Removed;
		TOptional<FSessionSettingsChanges> SettingsChanges;

		bool IsEmpty() const { return !OwnerKey.IsSet() && Added.IsEmpty() && Removed.IsEmpty() && !SettingsChanges.IsSet(); }
	};

	class FSessionsCloud final : public ISessions
	{
	public:
		explicit FSessionsCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FCreateSession> CreateSession(FCreateSession::Params&& Params) override;
		TOnlineAsyncOpHandle<FUpdateSessionSettings> UpdateSessionSettings(FUpdateSessionSettings::Params&& Params) override;
		TOnlineAsyncOpHandle<FLeaveSession> LeaveSession(FLeaveSession::Params&& Params) override;
		TOnlineAsyncOpHandle<FFindSessions> FindSessions(FFindSessions::Params&& Params) override;
		TOnlineAsyncOpHandle<FJoinSession> JoinSession(FJoinSession::Params&& Params) override;
		TOnlineAsyncOpHandle<FAddSessionMember> AddSessionMember(FAddSessionMember::Params&& Params) override;
		TOnlineAsyncOpHandle<FRemoveSessionMember> RemoveSessionMember(FRemoveSessionMember::Params&& Params) override;
		TOnlineResult<FGetSessionByName> GetSessionByName(FGetSessionByName::Params&& Params) const override;
		TOnlineResult<FGetSessionById> GetSessionById(FGetSessionById::Params&& Params) const override;
		TOnlineResult<FGetResolvedConnectString> GetResolvedConnectString(FGetResolvedConnectString::Params&& Params) const override;
		TOnlineEvent<void(const FSessionUpdated&)> OnSessionUpdated() override { return SessionUpdated.AsEvent(); }
		TOnlineEvent<void(const FUISessionJoinRequested&)> OnUISessionJoinRequested() override { return UISessionJoinRequested.AsEvent(); }

		void BroadcastSessionUpdated(const FSessionUpdated& Event) const { SessionUpdated.Broadcast(Event); }
		void BroadcastUISessionJoinRequested(const FUISessionJoinRequested& Event) const { UISessionJoinRequested.Broadcast(Event); }

		// Whether this process knows the session by a name, and that name.
		const FName* FindLocalName(uint64 SessionKey) const;
		// The cloud ended the session: forget every name of it.
		void ForgetSession(uint64 SessionKey);

		// Tells every process that knows the session (and, for a member that left, the processes
		// that still do) what changed.
		static void NotifySessionUpdated(FOnlineCloudState& Cloud, FName Provider, uint64 SessionKey, const FCloudSessionUpdate& Update);

	private:
		struct FLocalSession
		{
			uint64 SessionKey = 0;
			// The local accounts in the session under this name.
			TArray<uint64> LocalMembers;
		};

		TSharedRef<const ISession> GetSnapshot(const FCloudSession& Session) const;
		// The session this process knows by the name, or null.
		FCloudSession* FindNamedSession(FName SessionName, FLocalSession** OutLocal = nullptr);
		// Whether the searcher may see (and join) the session under its join policy.
		bool MayAccess(const FCloudProvider& Provider, const FCloudSession& Session, uint64 SearcherKey) const;
		bool MatchesFilters(const FCloudSession& Session, const TArray<FFindSessionsSearchFilter>& Filters) const;
		// Removes the owner's session from the cloud and from every process.
		static void DestroyCloudSession(FOnlineCloudState& Cloud, FName Provider, uint64 SessionKey);

		FOnlineServicesCloud& Services;
		TMap<FName, FLocalSession> LocalSessions;
		struct FSnapshot
		{
			uint64 Version = 0;
			std::shared_ptr<const FSessionCloud> Session;
		};
		mutable TMap<uint64, FSnapshot> Snapshots;
		TOnlineEventCallable<void(const FSessionUpdated&)> SessionUpdated;
		TOnlineEventCallable<void(const FUISessionJoinRequested&)> UISessionJoinRequested;
	};
}
