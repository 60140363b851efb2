/*
 * Registers the session-info class with reflection. Its four properties are field-notify, so bound
 * views can follow them, and Blueprints can read but not write them. Both functions are registered
 * without Blueprint flags, which makes them reachable by name through reflection but not callable
 * from a Blueprint graph.
 */
#include "GameSessionInfo.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UGameSessionInfo, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("bIsCrossPlaySession", &UGameSessionInfo::bIsCrossPlaySession, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PlatformSession", &UGameSessionInfo::PlatformSession, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("ExternalSession", &UGameSessionInfo::ExternalSession, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("SessionIdString", &UGameSessionInfo::SessionIdString, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("Initialize", &UGameSessionInfo::Initialize);
	Builder.Function("MakeSessionIdString", &UGameSessionInfo::MakeSessionIdString);
}

void UGameSessionInfo::Initialize(const FCommonSession& InPlatformSession, const TOptional<FCommonSession>& InExternalSession)
{
}

FString UGameSessionInfo::MakeSessionIdString() const
{
	return FString();
}
