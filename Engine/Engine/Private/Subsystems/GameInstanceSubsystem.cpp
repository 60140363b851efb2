/*
 * Registers the abstract game instance subsystem, which finds its game instance through its outer.
 */
#include "Subsystems/GameInstanceSubsystem.h"

#include "Engine/GameInstance.h"

IMPLEMENT_UCLASS(UGameInstanceSubsystem, "/Script/Engine", CLASS_Abstract)
{
}

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
	return Cast<UGameInstance>(GetOuter());
}
