#pragma once

#include "CoreUObject.h"
#include "Online/CoreOnline.h"

class UOnlineIntegrationBackend;

// The Blueprint handle of a game session: the backend of its main link and the main session's
// id there. Valid when the id is, whatever the backend holds.
struct FCommonSession
{
	DECLARE_USTRUCT(FCommonSession)

	FCommonSession() = default;
	FCommonSession(UOnlineIntegrationBackend* InBackend, const UE::Online::FOnlineSessionId& InSessionId);

	UOnlineIntegrationBackend* GetBackend() const;
	const UE::Online::FOnlineSessionId& GetSessionId() const { return SessionId; }
	bool IsValid() const { return SessionId.IsValid(); }

protected:
	TObjectPtr<UOnlineIntegrationBackend> Backend;
	UE::Online::FOnlineSessionId SessionId;
};
