#pragma once

#include "OnlineIntegrationBackend.h"

// The concrete backend: the writers of its notifying fields and its binding to the services.
class UOnlineIntegrationBackendPrivate : public UOnlineIntegrationBackend
{
	DECLARE_UCLASS(UOnlineIntegrationBackendPrivate, UOnlineIntegrationBackend)
public:
	// "<BackendId> OnlineBackend".
	void OverridePerObjectConfigSection(FString& SectionName) override;
	// Binds the provider's services and reads the initial connection status; false when the
	// provider has no online services.
	bool InitializeBackend();
	// Notifies ConnectionStatus only on a change, broadcasts OnConnectionStatusChanged always.
	void SetConnectionStatus(EOnlineBackendConnectionStatus NewStatus);
	TSharedPtr<UE::Online::IOnlineServices> GetOnlineServices() const { return OnlineServices; }
};
