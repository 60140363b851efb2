#pragma once

#include "MVVMViewModelBase.h"

class ULocalUserInfo;
class USessionDefinition;

// Watches the privileges one session definition requires, for one local user (its outer).
class UOnlinePrivilegeObserver : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlinePrivilegeObserver, UMVVMViewModelBase)
public:
	// Called once, right after creation.
	void Initialize(ULocalUserInfo* InUserInfo, USessionDefinition* InSessionDefinition);

	ULocalUserInfo* GetUserInfo() const;
	USessionDefinition* GetSessionDefinition() const { return SessionDefinition.Get(); }

protected:
	// Back reference: the user owns its observers.
	TWeakObjectPtr<ULocalUserInfo> UserInfo;
	TObjectPtr<USessionDefinition> SessionDefinition;
};
