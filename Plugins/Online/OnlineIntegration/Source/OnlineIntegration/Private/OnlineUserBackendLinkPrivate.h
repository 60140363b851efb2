#pragma once

#include "OnlineUserBackendLink.h"

class UOnlineIntegrationBackendPrivate;

// The concrete link: the writers of its fields. Notifying writers notify only on a real change.
class UOnlineUserBackendLinkPrivate : public UOnlineUserBackendLink
{
	DECLARE_UCLASS(UOnlineUserBackendLinkPrivate, UOnlineUserBackendLink)
public:
	// Not notified.
	void SetOnlineBackend(UOnlineIntegrationBackend* InBackend);
	// Not notified.
	void SetAccountId(const UE::Online::FAccountId& InAccountId);
	void SetLoginStatus(ECommonUserLoginStatus InLoginStatus);
	void SetOnlineUser(UOnlineUserInfo* InOnlineUser);
	// Compares the texture only.
	void SetAvatar(const FPlayerAvatar& InAvatar);
	// Compares without regard to case.
	void SetNickname(const FString& InNickname);
	// Compares without regard to case.
	void SetDisplayPictureURL(const FString& InDisplayPictureURL);

	// The backend as its concrete class; null when it is not one.
	UOnlineIntegrationBackendPrivate* GetPrivateBackend() const;
	UGameplayTagContainerViewModel* GetMutableTagContainer() const { return LinkTags.Get(); }
};
