/*
 * Declares the connectivity interface of one services object: queries are answered from Services,
 * and events reach listeners through the broadcast method, which NotifyStatusChanges calls on
 * every endpoint that changed.
 */
#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	class FConnectivityCloud final : public IConnectivity
	{
	public:
		explicit FConnectivityCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineResult<FGetConnectionStatus> GetConnectionStatus(FGetConnectionStatus::Params&& Params) const override;
		TOnlineEvent<void(const FConnectionStatusChanged&)> OnConnectionStatusChanged() override { return ConnectionStatusChanged.AsEvent(); }

		void BroadcastConnectionStatusChanged(const FConnectionStatusChanged& Event) const { ConnectionStatusChanged.Broadcast(Event); }
		// Tells every process of the provider whose status moved away from what it last saw.
		static void NotifyStatusChanges(FOnlineCloudState& Cloud, FName Provider);

	private:
		// A reference, not ownership: the services object has to outlive this one.
		FOnlineServicesCloud& Services;
		TOnlineEventCallable<void(const FConnectionStatusChanged&)> ConnectionStatusChanged;
	};
}
