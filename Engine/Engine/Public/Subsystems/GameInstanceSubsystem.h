#pragma once

#include "Subsystems/Subsystem.h"

class UGameInstance;

// One instance per game instance, created by UGameInstance::Init and deinitialised by its
// Shutdown. The game instance is the outer.
class UGameInstanceSubsystem : public USubsystem
{
	DECLARE_UCLASS(UGameInstanceSubsystem, USubsystem)
public:
	// The owning game instance; null once it is gone.
	UGameInstance* GetGameInstance() const;
};
