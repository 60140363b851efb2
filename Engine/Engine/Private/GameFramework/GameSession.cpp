/*
 * Provides the session actor, which starts out named NAME_GameSession.
 */
#include "GameFramework/GameSession.h"

IMPLEMENT_UCLASS(AGameSession, "/Script/Engine", CLASS_None)
{
}

AGameSession::AGameSession() : SessionName(NAME_GameSession)
{
}
