#pragma once

#include "CoreUObject.h"

class APlayerController;
class USessionInformation;

// What a join needs: the joining player, and the session to join or a plain address to travel to.
struct FSessionJoinParams
{
	DECLARE_USTRUCT(FSessionJoinParams)

	TObjectPtr<APlayerController> Player;
	TObjectPtr<USessionInformation> OnlineSession;
	FString RawAddress;
};
