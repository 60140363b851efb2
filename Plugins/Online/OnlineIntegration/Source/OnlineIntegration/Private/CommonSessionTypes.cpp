/*
 * Pairs a session id with the backend it belongs to, and shows the backend to Blueprints as a
 * read-only property.
 */
#include "CommonSessionTypes.h"

#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTypes.h"

IMPLEMENT_USTRUCT(FCommonSession, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("Backend", &FCommonSession::Backend, CPF_BlueprintReadOnly);
}

FCommonSession::FCommonSession(UOnlineIntegrationBackend* InBackend, const UE::Online::FOnlineSessionId& InSessionId)
	: Backend(InBackend), SessionId(InSessionId)
{
}

UOnlineIntegrationBackend* FCommonSession::GetBackend() const
{
	return Backend.Get();
}
