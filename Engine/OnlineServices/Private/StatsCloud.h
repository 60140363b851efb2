/*
 * Declares the stats interface over the cloud services: calls go through the owning services
 * object, and stats changes reach listeners through a broadcast that UpdateStats triggers on each
 * concerned endpoint.
 */
#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	class FStatsCloud final : public IStats
	{
	public:
		explicit FStatsCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FUpdateStats> UpdateStats(FUpdateStats::Params&& Params) override;
		TOnlineAsyncOpHandle<FQueryStats> QueryStats(FQueryStats::Params&& Params) override;
		TOnlineEvent<void(const FStatsUpdated&)> OnStatsUpdated() override { return StatsUpdated.AsEvent(); }

		// Called from the event that UpdateStats posts, on the receiving endpoint's own stats
		// object.
		void BroadcastStatsUpdated(const FStatsUpdated& Event) const { StatsUpdated.Broadcast(Event); }
		// Combines an update with a stored value.
		static FStatValue Combine(const FStatValue* Stored, const FStatValue& Update, EStatModifyMethod Method);

	private:
		FOnlineServicesCloud& Services;
		TOnlineEventCallable<void(const FStatsUpdated&)> StatsUpdated;
	};
}
