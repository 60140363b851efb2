#pragma once

#include "MVVMViewModelBase.h"
#include "OnlineIntegrationTypes.h"

class UOnlineIntegrationBackend;

// One privilege that is not available on one backend, as a privilege observer (its outer)
// publishes it. Observers reuse these objects by position, so a widget bound to one sees its
// fields change rather than a new object.
class UFailedPrivilegeCheckResult : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UFailedPrivilegeCheckResult, UMVVMViewModelBase)
	UE_MVVM_FIELDS(Backend, Privilege, Result, FailureDescription)
public:
	// Sets the four fields in this order, each notifying only when it changes (the text when it
	// is not the identical text).
	void Reset(UOnlineIntegrationBackend* InBackend, ECommonUserPrivilege InPrivilege, ECommonUserPrivilegeResult InResult, const FText& InFailureDescription);

	TObjectPtr<UOnlineIntegrationBackend> Backend;
	ECommonUserPrivilege Privilege = ECommonUserPrivilege::Invalid_Count;
	ECommonUserPrivilegeResult Result = ECommonUserPrivilegeResult::Unknown;
	FText FailureDescription;
};
