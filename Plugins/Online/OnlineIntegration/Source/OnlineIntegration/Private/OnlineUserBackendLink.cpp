/*
 * Holds what one backend knows about a user: login status, avatar, nickname, picture and tags. Its
 * fields are exposed read-only to Blueprints, and the derived private class writes them.
 */
#include "OnlineUserBackendLink.h"

#include "GameplayTagContainerViewModel.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineUserInfo.h"

IMPLEMENT_UCLASS(UOnlineUserBackendLink, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
	// Unlike the fields below, this one has no notify flag, so bindings hear nothing when it
	// changes.
	Builder.Property("OnlineBackend", &UOnlineUserBackendLink::OnlineBackend, CPF_BlueprintReadOnly);
	Builder.Property("LoginStatus", &UOnlineUserBackendLink::LoginStatus, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("OnlineUser", &UOnlineUserBackendLink::OnlineUser, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Avatar", &UOnlineUserBackendLink::Avatar, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Nickname", &UOnlineUserBackendLink::Nickname, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("DisplayPictureURL", &UOnlineUserBackendLink::DisplayPictureURL, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("LinkTags", &UOnlineUserBackendLink::LinkTags, CPF_BlueprintReadOnly | CPF_FieldNotify);
}

UOnlineUserBackendLink::UOnlineUserBackendLink()
{
	LinkTags = CreateDefaultSubobject<UGameplayTagContainerViewModel>(FName("LinkTags"));
}

UOnlineUserInfo* UOnlineUserBackendLink::GetOnlineUser() const
{
	// The pointer is weak, so this gives null once the user object is gone.
	return OnlineUser.Get();
}
