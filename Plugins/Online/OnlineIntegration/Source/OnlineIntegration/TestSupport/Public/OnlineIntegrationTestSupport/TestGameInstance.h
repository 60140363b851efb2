#pragma once

#include "Engine/GameInstance.h"

// A game instance as the game makes it for online play: its online-session class is the
// module's, so a disconnect leaves the game session. Name it in a test's engine configuration
// with OnlineIntegrationTestGameInstanceConfig.
class UOnlineIntegrationTestGameInstance : public UGameInstance
{
	DECLARE_UCLASS(UOnlineIntegrationTestGameInstance, UGameInstance)
public:
	UClass* GetOnlineSessionClass() const override;
};

// "[/Script/EngineSettings.GameMapsSettings]" naming UOnlineIntegrationTestGameInstance.
FString OnlineIntegrationTestGameInstanceConfig();
