#pragma once

#include "OnlineUserInfo.h"

// The concrete online user: adding links and editing its tags.
class UOnlineUserInfoPrivate : public UOnlineUserInfo
{
	DECLARE_UCLASS(UOnlineUserInfoPrivate, UOnlineUserInfo)
public:
	// Appends the link (a link already held, or null, changes nothing), makes this user the
	// link's online user, and makes it primary when there is no valid primary yet or when it
	// lives on its state's platform backend. Notifies BackendLinks on every addition, the
	// primary only when it changes.
	void AddBackendLink(UOnlineUserBackendLink* Link);
	UGameplayTagContainerViewModel* GetMutableTagContainer() const { return UserTagsContainer.Get(); }
};
