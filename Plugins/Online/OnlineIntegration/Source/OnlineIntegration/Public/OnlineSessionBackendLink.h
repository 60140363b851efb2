#pragma once

#include "MVVMViewModelBase.h"
#include "Online/CoreOnline.h"

class UOnlineIntegrationBackend;
class USessionInformation;

// One session id on one backend, tied to the session information that adopted it. Made and
// registered by the session subsystem as UOnlineSessionBackendLinkPrivate; the backend and the
// id never change after that.
class UOnlineSessionBackendLink : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlineSessionBackendLink, UMVVMViewModelBase)
	UE_MVVM_FIELDS(OnlineBackend, OnlineSession)
public:
	UOnlineIntegrationBackend* GetOnlineBackend() const { return OnlineBackend.Get(); }
	// Null until a session information adopts the link.
	USessionInformation* GetOnlineSession() const;
	const UE::Online::FOnlineSessionId& GetSessionId() const { return SessionId; }

protected:
	TObjectPtr<UOnlineIntegrationBackend> OnlineBackend;
	// Back reference: the session information holds its links, so a strong one would keep both alive.
	TWeakObjectPtr<USessionInformation> OnlineSession;
	UE::Online::FOnlineSessionId SessionId;
};
