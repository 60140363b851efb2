#pragma once

#include "Online/Presence.h"
#include "OnlineUserPresence.h"

// The writers of a friend's presence on one backend.
class UOnlineUserPresencePrivate : public UOnlineUserPresence
{
	DECLARE_UCLASS(UOnlineUserPresencePrivate, UOnlineUserPresence)
public:
	void Init(UOnlineIntegrationBackend* InBackend);
	// Applies a record from the services: values past an enumeration's last one become Unknown,
	// the two texts change only when they differ ignoring case, the properties are replaced.
	void Update(const UE::Online::FUserPresence& Presence);
};
