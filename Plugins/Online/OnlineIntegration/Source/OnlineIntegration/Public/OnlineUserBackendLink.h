#pragma once

#include "MVVMViewModelBase.h"
#include "Online/CoreOnline.h"
#include "OnlineIntegrationTypes.h"

class UGameplayTagContainerViewModel;
class UOnlineIntegrationBackend;
class UOnlineUserInfo;

// One user on one backend: account id, login status, nickname, display picture and tags. Always
// made as UOnlineUserBackendLinkPrivate, which carries the writers.
class UOnlineUserBackendLink : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlineUserBackendLink, UMVVMViewModelBase)
	UE_MVVM_FIELDS(LoginStatus, OnlineUser, Avatar, Nickname, DisplayPictureURL, LinkTags)
public:
	UOnlineUserBackendLink();

	UOnlineIntegrationBackend* GetOnlineBackend() const { return OnlineBackend.Get(); }
	// Written only for a local user's own links; NotLoggedIn for everyone else.
	ECommonUserLoginStatus GetLoginStatus() const { return LoginStatus; }
	// The online user that holds this link; null before it is added to one.
	UOnlineUserInfo* GetOnlineUser() const;
	const FPlayerAvatar& GetAvatar() const { return Avatar; }
	const FString& GetNickname() const { return Nickname; }
	const FString& GetDisplayPictureURL() const { return DisplayPictureURL; }
	UGameplayTagContainerViewModel* GetTagContainer() const { return LinkTags.Get(); }
	// Invalid until a login or the registry gives the link its account.
	const UE::Online::FAccountId& GetAccountId() const { return AccountId; }

protected:
	TObjectPtr<UOnlineIntegrationBackend> OnlineBackend;
	ECommonUserLoginStatus LoginStatus = ECommonUserLoginStatus::NotLoggedIn;
	// Back reference: the online user owns its links.
	TWeakObjectPtr<UOnlineUserInfo> OnlineUser;
	FPlayerAvatar Avatar;
	FString Nickname;
	FString DisplayPictureURL;
	TObjectPtr<UGameplayTagContainerViewModel> LinkTags;
	UE::Online::FAccountId AccountId;
};
