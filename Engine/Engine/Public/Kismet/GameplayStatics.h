#pragma once

#include "CoreUObject.h"
#include "GenericPlatform/PlatformUserId.h"

class APlayerController;
class UGameInstance;

// Look-ups from any object that belongs to a world (an actor, a component, a world subsystem, a
// local player, the game instance ...). Each returns null when the object has no world or there
// is no match.
class UGameplayStatics : public UObject
{
	DECLARE_UCLASS(UGameplayStatics, UObject)
public:
	static UGameInstance* GetGameInstance(const UObject* WorldContextObject);
	// The PlayerIndex-th controller of the world, in spawn order (remote ones included on a server).
	static APlayerController* GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex);
	// The controller of the local player mapped to that platform user.
	static APlayerController* GetPlayerControllerFromPlatformUser(const UObject* WorldContextObject, FPlatformUserId UserId);
};
