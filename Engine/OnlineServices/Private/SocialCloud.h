#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	class FSocialCloud final : public ISocial
	{
	public:
		explicit FSocialCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FQueryFriends> QueryFriends(FQueryFriends::Params&& Params) override;
		TOnlineResult<FGetFriends> GetFriends(FGetFriends::Params&& Params) const override;
		TOnlineAsyncOpHandle<FQueryBlockedUsers> QueryBlockedUsers(FQueryBlockedUsers::Params&& Params) override;
		TOnlineResult<FGetBlockedUsers> GetBlockedUsers(FGetBlockedUsers::Params&& Params) const override;
		TOnlineEvent<void(const FRelationshipUpdated&)> OnRelationshipUpdated() override { return RelationshipUpdated.AsEvent(); }

		void BroadcastRelationshipUpdated(const FRelationshipUpdated& Event) const { RelationshipUpdated.Broadcast(Event); }
		// Local's view of Remote changed in the cloud: tell every process where Local is signed in.
		static void NotifyRelationshipChanged(FOnlineCloudState& Cloud, FName Provider, uint64 LocalKey, uint64 RemoteKey, ERelationship Old, ERelationship New);

	private:
		void ApplyRelationship(uint64 LocalKey, uint64 RemoteKey, ERelationship New);

		FOnlineServicesCloud& Services;
		TOnlineEventCallable<void(const FRelationshipUpdated&)> RelationshipUpdated;
		// Per local account, what its last queries and the events since told this process.
		TMap<uint64, TMap<uint64, ERelationship>> KnownFriends;
		TMap<uint64, TSet<uint64>> KnownBlocked;
	};
}
