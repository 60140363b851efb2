/*
 * Finds its controller through actor ownership, which the controller sets when it takes the state.
 */
#include "GameFramework/PlayerState.h"

#include "GameFramework/PlayerController.h"

IMPLEMENT_UCLASS(APlayerState, "/Script/Engine", CLASS_None)
{
}

APlayerState::APlayerState()
{
	SetReplicates(true);
}

APlayerController* APlayerState::GetPlayerController() const
{
	return GetOwner<APlayerController>();
}
