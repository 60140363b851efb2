#pragma once

#include "OnlineSubsystemTypes.h"

// The legacy subsystem's identity: which player id each local user number is signed in with.
class IOnlineIdentity
{
public:
	virtual ~IOnlineIdentity() = default;

	// Null when nobody is signed in with that local user number.
	virtual FUniqueNetIdPtr GetUniquePlayerId(int32 LocalUserNum) const = 0;
};

using IOnlineIdentityPtr = TSharedPtr<IOnlineIdentity>;
