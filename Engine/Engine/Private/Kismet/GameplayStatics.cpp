/*
 * Finds the game instance and player controllers for an object that can name its world. A null
 * context, or one without a world, gives null. Both controller lookups walk the world's list in
 * its order and return the first match.
 */
#include "Kismet/GameplayStatics.h"

#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"

IMPLEMENT_UCLASS(UGameplayStatics, "/Script/Engine", CLASS_None)
{
}

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContextObject)
{
	const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	return World ? World->GetGameInstance() : nullptr;
}

APlayerController* UGameplayStatics::GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex)
{
	const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	if (!World || PlayerIndex < 0)
	{
		return nullptr;
	}
	int32 Index = 0;
	for (FConstPlayerControllerIterator It = World->GetPlayerControllerIterator(); It; ++It)
	{
		APlayerController* Controller = It->Get();
		if (!Controller)
		{
			continue;
		}
		// Empty entries do not use up an index: with A, null, B in the list, index 1 gives B.
		if (Index++ == PlayerIndex)
		{
			return Controller;
		}
	}
	return nullptr;
}

APlayerController* UGameplayStatics::GetPlayerControllerFromPlatformUser(const UObject* WorldContextObject, FPlatformUserId UserId)
{
	const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	// Controllers without a local player report PLATFORMUSERID_NONE, so an invalid id must not
	// reach the comparison below.
	if (!World || !UserId.IsValid())
	{
		return nullptr;
	}
	for (FConstPlayerControllerIterator It = World->GetPlayerControllerIterator(); It; ++It)
	{
		APlayerController* Controller = It->Get();
		if (Controller && Controller->GetPlatformUserId() == UserId)
		{
			return Controller;
		}
	}
	return nullptr;
}
