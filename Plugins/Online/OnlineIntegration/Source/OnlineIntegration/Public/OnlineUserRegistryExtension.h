#pragma once

#include "CoreUObject.h"
#include "Async/Future.h"
#include "Misc/Optional.h"

class ULocalUserInfo;
class UOnlineUserBackendLink;
class UOnlineUserInfo;

// The class object of IOnlineUserRegistryExtension; never instantiated.
class UOnlineUserRegistryExtension : public UObject
{
	DECLARE_UCLASS(UOnlineUserRegistryExtension, UObject)
};

// Implemented by game objects registered with the user subsystem: they hear of every backend
// link the online-user registry creates and may decide which online user a new link belongs to.
class IOnlineUserRegistryExtension
{
public:
	virtual ~IOnlineUserRegistryExtension() = default;

	// Unset: no answer for this link. Set: the future of the online user the link belongs to
	// (which may complete with null).
	virtual TOptional<TFuture<UOnlineUserInfo*>> ResolveOnlineUser(ULocalUserInfo* LocalUser, UOnlineUserBackendLink* Link) { return TOptional<TFuture<UOnlineUserInfo*>>(); }
	// Told once about every link the registry creates (not about a local user's own links).
	virtual void UserBackendLinkInitialized(UOnlineUserBackendLink* Link) {}
};
