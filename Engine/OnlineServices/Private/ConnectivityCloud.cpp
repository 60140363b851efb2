/*
 * Reports a provider's connection status to callers and tells processes when it changes. A query
 * reads the current status straight from the services object. Changes take another path:
 * NotifyStatusChanges compares each endpoint's current status with the one it last saw, updates
 * that record and posts an event, which the endpoint's own connectivity object broadcasts.
 */
#include "ConnectivityCloud.h"

namespace UE::Online
{
	const TCHAR* LexToString(EOnlineServicesConnectionStatus Value)
	{
		switch (Value)
		{
		case EOnlineServicesConnectionStatus::NotConnected: return TEXT("NotConnected");
		case EOnlineServicesConnectionStatus::Connected: return TEXT("Connected");
		}
		return TEXT("Invalid");
	}

	// Matches without regard to case. A null or unknown string leaves OutValue untouched, so the
	// caller should set a fallback first.
	void LexFromString(EOnlineServicesConnectionStatus& OutValue, const TCHAR* InStr)
	{
		for (const EOnlineServicesConnectionStatus Value : {EOnlineServicesConnectionStatus::NotConnected, EOnlineServicesConnectionStatus::Connected})
		{
			if (InStr && FCString::Stricmp(LexToString(Value), InStr) == 0)
			{
				OutValue = Value;
				return;
			}
		}
	}

	TOnlineResult<FGetConnectionStatus> FConnectivityCloud::GetConnectionStatus(FGetConnectionStatus::Params&& Params) const
	{
		return Services.RunSync<FGetConnectionStatus>(FOnlineCallParams::Deferred([ServiceName = Params.ServiceName] { return FString::Printf("ServiceName=%s", *ServiceName); }), [this]() -> TOnlineResult<FGetConnectionStatus>
		{
			return FGetConnectionStatus::Result{Services.GetConnectionStatus()};
		});
	}

	void FConnectivityCloud::NotifyStatusChanges(FOnlineCloudState& Cloud, FName Provider)
	{
		for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : Cloud.GetEndpoints(Provider))
		{
			const EOnlineServicesConnectionStatus Current = Endpoint->GetConnectionStatus();
			if (Current == Endpoint->GetKnownConnectionStatus())
			{
				continue;
			}
			// Has to be copied before the record is overwritten, since the event carries both
			// values.
			const EOnlineServicesConnectionStatus Previous = Endpoint->GetKnownConnectionStatus();
			// What the process saw moves now, so that a second change before delivery compares right.
			Endpoint->GetKnownConnectionStatus() = Current;
			UE_LOG(LogOnlineServices, Log, "[%s] %s connection: %s -> %s", *Endpoint->GetProcessName(), Provider.GetPlainNameString(), LexToString(Previous), LexToString(Current));
			// Both statuses are captured by value, so two quick changes give two events, each with
			// its own pair.
			Cloud.PostEvent(*Endpoint, [Previous, Current](FOnlineServicesCloud& Target)
			{
				Target.GetConnectivity().BroadcastConnectionStatusChanged(FConnectionStatusChanged{FString(), Previous, Current});
			});
		}
	}
}
