#pragma once

#include "Misc/DateTime.h"
#include "Subsystems/WorldSubsystem.h"

// The world subsystem on the hosting machine that keeps every platform's mirror session and its
// members in step with the game session.
class UOnlineSessionCoordinatorSubsystem : public UWorldSubsystem
{
	DECLARE_UCLASS(UOnlineSessionCoordinatorSubsystem, UWorldSubsystem)
public:
	// Passes the game session's presence timestamp on to every registered player.
	void BroadcastPresenceUpdate(FDateTime Timestamp);
};
