/*
 * Represents one person through the links to that person's accounts on several backends. The
 * lookups walk BackendLinks in order and return the first match, by backend, provider name or
 * account id, or null when nothing matches. Links are added by the derived private class, which
 * also picks the primary one.
 */
#include "OnlineUserInfo.h"

#include "GameplayTagContainerViewModel.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineUserBackendLink.h"

IMPLEMENT_UCLASS(UOnlineUserInfo, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
	Builder.Property("BackendLinks", &UOnlineUserInfo::BackendLinks, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PrimaryBackendLink", &UOnlineUserInfo::PrimaryBackendLink, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("UserTagsContainer", &UOnlineUserInfo::UserTagsContainer, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("GetUserBackendEpic", &UOnlineUserInfo::GetUserBackendEpic, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

UOnlineUserInfo::UOnlineUserInfo()
{
	UserTagsContainer = CreateDefaultSubobject<UGameplayTagContainerViewModel>(FName("UserTagsContainer"));
}

UOnlineUserBackendLink* UOnlineUserInfo::GetUserBackend(const UOnlineIntegrationBackend* Backend)
{
	// Shares the search of the const overload. Casting const away is valid because this object is
	// not const here.
	return const_cast<UOnlineUserBackendLink*>(static_cast<const UOnlineUserInfo*>(this)->GetUserBackend(Backend));
}

const UOnlineUserBackendLink* UOnlineUserInfo::GetUserBackend(const UOnlineIntegrationBackend* Backend) const
{
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : BackendLinks)
	{
		// A null argument is not refused: it matches the first link that has no backend.
		if (Link && Link->GetOnlineBackend() == Backend)
		{
			return Link.Get();
		}
	}
	return nullptr;
}

UOnlineUserBackendLink* UOnlineUserInfo::GetBackendByIndex(int32 Index) const
{
	// An index outside the list gives null instead of failing the array's bounds check.
	return BackendLinks.IsValidIndex(Index) ? BackendLinks[Index].Get() : nullptr;
}

UOnlineUserBackendLink* UOnlineUserInfo::GetUserBackendByProvider(FName ProviderName) const
{
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : BackendLinks)
	{
		const UOnlineIntegrationBackend* Backend = Link ? Link->GetOnlineBackend() : nullptr;
		// Links without a backend have no provider name and are passed over.
		if (Backend && Backend->GetServiceProviderName() == ProviderName)
		{
			return Link.Get();
		}
	}
	return nullptr;
}

UOnlineUserBackendLink* UOnlineUserInfo::GetUserBackendEpic() const
{
	// Built on the first call and then reused, from the same services name that a provider name is
	// compared with.
	static const FName EpicProviderName(UE::Online::LexToString(UE::Online::EOnlineServices::Epic));
	return GetUserBackendByProvider(EpicProviderName);
}

UOnlineUserBackendLink* UOnlineUserInfo::GetUserBackendLinkForAccountId(const UE::Online::FAccountId& AccountId) const
{
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : BackendLinks)
	{
		if (Link && Link->GetAccountId() == AccountId)
		{
			return Link.Get();
		}
	}
	return nullptr;
}

TArray<UOnlineUserBackendLink*> UOnlineUserInfo::GetUserBackendLinks() const
{
	TArray<UOnlineUserBackendLink*> Links;
	Links.Reserve(BackendLinks.Num());
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : BackendLinks)
	{
		// Null entries are copied too, so positions here agree with GetBackendByIndex.
		Links.Add(Link.Get());
	}
	return Links;
}
