/*
 * Fills in a session link: first the backend and the id, then its registration with the session
 * subsystem, and later the session information that adopts it.
 */
#include "OnlineSessionBackendLinkPrivate.h"

#include "CommonSessionSubsystem.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTypes.h"
#include "SessionInformation.h"

IMPLEMENT_UCLASS(UOnlineSessionBackendLinkPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

void UOnlineSessionBackendLinkPrivate::Initialize(UOnlineIntegrationBackend* InBackend, const UE::Online::FOnlineSessionId& InSessionId, UCommonSessionSubsystem* SessionSubsystem)
{
	UE_MVVM_SET_PROPERTY_VALUE(OnlineBackend, InBackend);
	SessionId = InSessionId;
	if (SessionSubsystem)
	{
		// SessionId must be set by now, because the link is registered under it.
		SessionSubsystem->RegisterSessionBackendMapping(SessionId, this);
	}
}

void UOnlineSessionBackendLinkPrivate::SetOnlineSession(USessionInformation* InOnlineSession)
{
	const TWeakObjectPtr<USessionInformation> NewOnlineSession(InOnlineSession);
	if (OnlineSession == NewOnlineSession)
	{
		return;
	}
	OnlineSession = NewOnlineSession;
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(OnlineSession);
}
