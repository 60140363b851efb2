/*
 * Connects a configured backend to the online services of its provider. InitializeBackend turns
 * the provider name into a service type, fetches the services and reads a first connection status;
 * later changes come in through SetConnectionStatus, which updates the field and broadcasts the
 * event.
 */
#include "OnlineIntegrationBackendPrivate.h"

#include "Online/OnlineServices.h"
#include "OnlineIntegrationLog.h"

IMPLEMENT_UCLASS(UOnlineIntegrationBackendPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

// The section follows the object's name, so the name given at creation has to be the one used in
// the configuration.
void UOnlineIntegrationBackendPrivate::OverridePerObjectConfigSection(FString& SectionName)
{
	SectionName = FString::Printf("%s OnlineBackend", *GetName());
}

bool UOnlineIntegrationBackendPrivate::InitializeBackend()
{
	using namespace UE::Online;

	EOnlineServices ServicesType = EOnlineServices::None;
	LexFromString(ServicesType, ServiceProviderName.GetPlainNameString());

	// Whatever the configuration wrote into BackendTraits is replaced, without a notification.
	BackendTraits = FGameplayTagContainer::CreateFromArray(DefaultBackendTraits);

	OnlineServices = UE::Online::GetServices(ServicesType, NAME_None);
	if (!OnlineServices)
	{
		UE_LOG(LogOnlineIntegration, Error, "Failed to initialize '%s' online backend", ServiceProviderName.GetPlainNameString());
		return false;
	}

	const IConnectivityPtr Connectivity = OnlineServices->GetConnectivityInterface();
	// Missing connectivity is logged but does not fail the backend: the services are usable and
	// ConnectionStatus keeps the value it had.
	if (!Connectivity)
	{
		UE_LOG(LogOnlineIntegration, Error, "Failed to get connectivity interface for '%s' online backend", ServiceProviderName.GetPlainNameString());
	}
	else
	{
		const TOnlineResult<FGetConnectionStatus> Result = Connectivity->GetConnectionStatus(FGetConnectionStatus::Params());
		if (Result.IsOk())
		{
			// The services' status is reduced to two values; anything other than Connected counts
			// as NotConnected.
			const EOnlineBackendConnectionStatus Status = Result.GetOkValue().Status == EOnlineServicesConnectionStatus::Connected
				? EOnlineBackendConnectionStatus::Connected
				: EOnlineBackendConnectionStatus::NotConnected;
			UE_MVVM_SET_PROPERTY_VALUE(ConnectionStatus, Status);
		}
		else
		{
			UE_LOG(LogOnlineIntegration, Error, "Failed to get initial connection status for '%s' online backend due to '%s'",
				ServiceProviderName.GetPlainNameString(), *Result.GetErrorValue().GetLogString());
		}
	}

	UE_LOG(LogOnlineIntegration, Log, "Initialized '%s' online backend", ServiceProviderName.GetPlainNameString());
	return true;
}

void UOnlineIntegrationBackendPrivate::SetConnectionStatus(EOnlineBackendConnectionStatus NewStatus)
{
	// The field is written before the broadcast, so a handler that reads ConnectionStatus already
	// sees the new value.
	UE_MVVM_SET_PROPERTY_VALUE(ConnectionStatus, NewStatus);
	OnConnectionStatusChanged.Broadcast(this, NewStatus);
}
