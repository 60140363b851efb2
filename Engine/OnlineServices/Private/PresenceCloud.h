#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	class FPresenceCloud final : public IPresence
	{
	public:
		explicit FPresenceCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FQueryPresence> QueryPresence(FQueryPresence::Params&& Params) override;
		TOnlineResult<FGetCachedPresence> GetCachedPresence(FGetCachedPresence::Params&& Params) const override;
		TOnlineAsyncOpHandle<FUpdatePresence> UpdatePresence(FUpdatePresence::Params&& Params) override;
		TOnlineAsyncOpHandle<FPartialUpdatePresence> PartialUpdatePresence(FPartialUpdatePresence::Params&& Params) override;
		TOnlineEvent<void(const FPresenceUpdated&)> OnPresenceUpdated() override { return PresenceUpdated.AsEvent(); }

		void BroadcastPresenceUpdated(const FPresenceUpdated& Event) const { PresenceUpdated.Broadcast(Event); }

		// The account's presence as others see it now: its own while it is signed in anywhere,
		// offline otherwise.
		static FCloudPresence GetEffectivePresence(const FOnlineCloudState& Cloud, FName Provider, const FCloudAccount& Account, bool& bOutOnline);
		static TSharedRef<const FUserPresence> MakePresence(const FCloudPresence& Presence, bool bOnline, const FAccountId& AccountId);
		// The account's presence changed: tell every process that listens to it.
		static void NotifyPresenceChanged(FOnlineCloudState& Cloud, FName Provider, uint64 AccountKey);

	private:
		FOnlineServicesCloud& Services;
		TOnlineEventCallable<void(const FPresenceUpdated&)> PresenceUpdated;
		// Per target account, the local accounts listening to it.
		TMap<uint64, TSet<uint64>> Listeners;
		// The last presence of each account this process was told of.
		TMap<uint64, TSharedRef<const FUserPresence>> Cache;
	};
}
