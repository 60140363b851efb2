#pragma once

#include "GameFramework/OnlineSession.h"

// The game's online-session class (named by its game instance's GetOnlineSessionClass): when the
// engine disconnects a client, every local player leaves the first player's game session on each
// of its backends and every local player's game session is cleared.
class UOnlineIntegrationSession : public UOnlineSession
{
	DECLARE_UCLASS(UOnlineIntegrationSession, UOnlineSession)
public:
	void HandleDisconnect(UWorld* World, UNetDriver* NetDriver) override;
};
