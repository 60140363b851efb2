/*
 * Provides a game instance that uses UOnlineIntegrationSession as its online session class, and
 * the engine config text that makes a process start with that game instance.
 */
#include "OnlineIntegrationTestSupport/TestGameInstance.h"

#include "OnlineIntegrationSession.h"

IMPLEMENT_UCLASS(UOnlineIntegrationTestGameInstance, "/Script/OnlineIntegrationTestSupport", CLASS_None)
{
}

UClass* UOnlineIntegrationTestGameInstance::GetOnlineSessionClass() const
{
	return UOnlineIntegrationSession::StaticClass();
}

FString OnlineIntegrationTestGameInstanceConfig()
{
	return FString("[/Script/EngineSettings.GameMapsSettings]\nGameInstanceClass=/Script/OnlineIntegrationTestSupport.OnlineIntegrationTestGameInstance\n");
}
