/*
 * Writes the fields of a user's backend link. Setters for notifying fields compare before they
 * assign and broadcast, while the backend and the account id are simply stored, so they should be
 * in place before others read the link.
 */
#include "OnlineUserBackendLinkPrivate.h"

#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineUserInfo.h"

IMPLEMENT_UCLASS(UOnlineUserBackendLinkPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

void UOnlineUserBackendLinkPrivate::SetOnlineBackend(UOnlineIntegrationBackend* InBackend)
{
	OnlineBackend = InBackend;
}

void UOnlineUserBackendLinkPrivate::SetAccountId(const UE::Online::FAccountId& InAccountId)
{
	AccountId = InAccountId;
}

void UOnlineUserBackendLinkPrivate::SetLoginStatus(ECommonUserLoginStatus InLoginStatus)
{
	UE_MVVM_SET_PROPERTY_VALUE(LoginStatus, InLoginStatus);
}

void UOnlineUserBackendLinkPrivate::SetOnlineUser(UOnlineUserInfo* InOnlineUser)
{
	const TWeakObjectPtr<UOnlineUserInfo> NewOnlineUser(InOnlineUser);
	// The comparison is between weak pointers, so adding the link to the same user again causes no
	// broadcast.
	if (OnlineUser == NewOnlineUser)
	{
		return;
	}
	OnlineUser = NewOnlineUser;
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(OnlineUser);
}

void UOnlineUserBackendLinkPrivate::SetAvatar(const FPlayerAvatar& InAvatar)
{
	UE_MVVM_SET_PROPERTY_VALUE(Avatar, InAvatar);
}

void UOnlineUserBackendLinkPrivate::SetNickname(const FString& InNickname)
{
	UE_MVVM_SET_PROPERTY_VALUE(Nickname, InNickname);
}

void UOnlineUserBackendLinkPrivate::SetDisplayPictureURL(const FString& InDisplayPictureURL)
{
	UE_MVVM_SET_PROPERTY_VALUE(DisplayPictureURL, InDisplayPictureURL);
}

UOnlineIntegrationBackendPrivate* UOnlineUserBackendLinkPrivate::GetPrivateBackend() const
{
	// The cast is checked, so callers must be ready for null, also when no backend has been set.
	return Cast<UOnlineIntegrationBackendPrivate>(OnlineBackend.Get());
}
