#pragma once

#include "OnlineFriendsInterface.h"
#include "OnlineIdentityInterface.h"

// One legacy online subsystem of the current process, found by its name.
class IOnlineSubsystem
{
public:
	virtual ~IOnlineSubsystem() = default;

	virtual FName GetSubsystemName() const = 0;
	// Null when the subsystem has no such interface.
	virtual IOnlineIdentityPtr GetIdentityInterface() const = 0;
	virtual IOnlineFriendsPtr GetFriendsInterface() const = 0;

	// The current process's subsystem of that name (compared without regard to case), or null.
	static IOnlineSubsystem* Get(FName SubsystemName);
};
