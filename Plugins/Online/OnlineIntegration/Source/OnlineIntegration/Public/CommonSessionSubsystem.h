#pragma once

#include "Subsystems/GameInstanceSubsystem.h"

// The game-instance subsystem that creates, finds, joins and leaves game sessions.
class UCommonSessionSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UCommonSessionSubsystem, UGameInstanceSubsystem)
public:
	void Initialize(FSubsystemCollectionBase& Collection) override;
};
