/*
 * Adds backend links to a user and keeps the primary one up to date.
 */
#include "OnlineUserInfoPrivate.h"

#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineUserBackendLinkPrivate.h"

IMPLEMENT_UCLASS(UOnlineUserInfoPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

namespace
{
	bool IsOnPlatformBackend(const UOnlineUserBackendLink* Link)
	{
		UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
		const UOnlineIntegrationState* State = Backend ? Backend->GetOnlineIntegrationState() : nullptr;
		// The platform backend is read from the link's own state, so a link without a backend or
		// state never counts.
		return State && State->GetPlatformBackend() == Backend;
	}
}

void UOnlineUserInfoPrivate::AddBackendLink(UOnlineUserBackendLink* Link)
{
	if (!Link || BackendLinks.Contains(Link))
	{
		return;
	}
	BackendLinks.Add(Link);
	if (UOnlineUserBackendLinkPrivate* PrivateLink = Cast<UOnlineUserBackendLinkPrivate>(Link))
	{
		// Set before the broadcast below, so a listener that reads the new link already finds its
		// user.
		PrivateLink->SetOnlineUser(this);
	}
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(BackendLinks);

	// The first link represents the person until one on the platform backend arrives.
	if (!IsValid(PrimaryBackendLink) || IsOnPlatformBackend(Link))
	{
		UE_MVVM_SET_PROPERTY_VALUE(PrimaryBackendLink, Link);
	}
}
