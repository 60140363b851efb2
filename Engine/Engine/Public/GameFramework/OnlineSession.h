#pragma once

#include "CoreUObject.h"

class UNetDriver;

// The game instance's hook into session events of the engine; games name a subclass through
// UGameInstance::GetOnlineSessionClass.
class UOnlineSession : public UObject
{
	DECLARE_UCLASS(UOnlineSession, UObject)
public:
	virtual void RegisterOnlineDelegates() {}
	virtual void ClearOnlineDelegates() {}
	// The connection to the server of World was lost: the base returns the game to its default map.
	virtual void HandleDisconnect(UWorld* World, UNetDriver* NetDriver);
};
