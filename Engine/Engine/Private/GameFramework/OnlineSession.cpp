/*
 * Hands a disconnect to the global engine, and does nothing while no engine exists.
 */
#include "GameFramework/OnlineSession.h"

#include "Engine/Engine.h"

IMPLEMENT_UCLASS(UOnlineSession, "/Script/Engine", CLASS_None)
{
}

void UOnlineSession::HandleDisconnect(UWorld* World, UNetDriver* NetDriver)
{
	if (UEngine* Engine = GEngine)
	{
		Engine->HandleDisconnect(World, NetDriver);
	}
}
