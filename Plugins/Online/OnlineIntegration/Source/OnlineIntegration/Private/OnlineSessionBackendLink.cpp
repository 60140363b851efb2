/*
 * Ties a session to the backend it lives on, exposing both as read-only notifying fields. The
 * class is abstract, so a link is always an instance of a derived class.
 */
#include "OnlineSessionBackendLink.h"

#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTypes.h"
#include "SessionInformation.h"

IMPLEMENT_UCLASS(UOnlineSessionBackendLink, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
	Builder.Property("OnlineBackend", &UOnlineSessionBackendLink::OnlineBackend, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("OnlineSession", &UOnlineSessionBackendLink::OnlineSession, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
}

USessionInformation* UOnlineSessionBackendLink::GetOnlineSession() const
{
	return OnlineSession.Get();
}
