#pragma once

#include "Subsystems/GameInstanceSubsystem.h"

// The game-instance subsystem that owns the local users of the game.
class UCommonUserSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UCommonUserSubsystem, UGameInstanceSubsystem)
public:
	void Initialize(FSubsystemCollectionBase& Collection) override;
};
