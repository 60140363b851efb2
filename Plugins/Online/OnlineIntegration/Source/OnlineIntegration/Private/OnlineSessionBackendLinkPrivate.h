#pragma once

#include "OnlineSessionBackendLink.h"

class UCommonSessionSubsystem;

// The concrete session backend link: the writers of its fields.
class UOnlineSessionBackendLinkPrivate : public UOnlineSessionBackendLink
{
	DECLARE_UCLASS(UOnlineSessionBackendLinkPrivate, UOnlineSessionBackendLink)
public:
	// Sets the backend (notified on a change) and the id, then registers the link under the id
	// with the subsystem; an invalid id registers nothing.
	void Initialize(UOnlineIntegrationBackend* InBackend, const UE::Online::FOnlineSessionId& InSessionId, UCommonSessionSubsystem* SessionSubsystem);
	// Notified on a change. Called by the session information that adopts the link.
	void SetOnlineSession(USessionInformation* InOnlineSession);
};
