#pragma once

#include "MVVMViewModelBase.h"
#include "Online/CoreOnline.h"

class UGameplayTagContainerViewModel;
class UOnlineIntegrationBackend;
class UOnlineUserBackendLink;

// One person online: one backend link per backend on which the person is known, and the link
// that represents the person. Always made as UOnlineUserInfoPrivate. None of the look-ups notify.
class UOnlineUserInfo : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlineUserInfo, UMVVMViewModelBase)
	UE_MVVM_FIELDS(BackendLinks, PrimaryBackendLink, UserTagsContainer)
public:
	UOnlineUserInfo();

	// The first link on that backend; null when there is none.
	UOnlineUserBackendLink* GetUserBackend(const UOnlineIntegrationBackend* Backend);
	const UOnlineUserBackendLink* GetUserBackend(const UOnlineIntegrationBackend* Backend) const;
	// The link on the platform backend once one was added, else the first link added.
	UOnlineUserBackendLink* GetPrimaryBackendLink() { return PrimaryBackendLink.Get(); }
	const UOnlineUserBackendLink* GetPrimaryBackendLink() const { return PrimaryBackendLink.Get(); }
	// Null for an index out of range.
	UOnlineUserBackendLink* GetBackendByIndex(int32 Index) const;
	// The first link whose backend's ServiceProviderName equals the name (without regard to case).
	UOnlineUserBackendLink* GetUserBackendByProvider(FName ProviderName) const;
	// The link on the backend of the Epic services ("Epic").
	UOnlineUserBackendLink* GetUserBackendEpic() const;
	// The first link holding exactly that account id; null for none.
	UOnlineUserBackendLink* GetUserBackendLinkForAccountId(const UE::Online::FAccountId& AccountId) const;
	// A copy of the links, in the order they were added.
	TArray<UOnlineUserBackendLink*> GetUserBackendLinks() const;
	// The links without a copy, for per-event look-ups.
	const TArray<TObjectPtr<UOnlineUserBackendLink>>& GetBackendLinkList() const { return BackendLinks; }
	int32 NumBackendLinks() const { return BackendLinks.Num(); }
	UGameplayTagContainerViewModel* GetTagContainer() const { return UserTagsContainer.Get(); }

protected:
	TArray<TObjectPtr<UOnlineUserBackendLink>> BackendLinks;
	TObjectPtr<UOnlineUserBackendLink> PrimaryBackendLink;
	TObjectPtr<UGameplayTagContainerViewModel> UserTagsContainer;
};
