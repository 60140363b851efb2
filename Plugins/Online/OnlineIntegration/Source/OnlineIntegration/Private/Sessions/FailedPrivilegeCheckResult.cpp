/*
 * Holds one unmet privilege with its backend, result and text for Blueprint and bound views, and
 * can be refilled in place instead of being replaced.
 */
#include "FailedPrivilegeCheckResult.h"

#include "OnlineIntegrationBackend.h"

IMPLEMENT_UCLASS(UFailedPrivilegeCheckResult, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("Backend", &UFailedPrivilegeCheckResult::Backend, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Privilege", &UFailedPrivilegeCheckResult::Privilege, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Result", &UFailedPrivilegeCheckResult::Result, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("FailureDescription", &UFailedPrivilegeCheckResult::FailureDescription, CPF_BlueprintReadOnly | CPF_FieldNotify);
}

void UFailedPrivilegeCheckResult::Reset(UOnlineIntegrationBackend* InBackend, ECommonUserPrivilege InPrivilege, ECommonUserPrivilegeResult InResult, const FText& InFailureDescription)
{
	// The macro notifies listeners field by field, so one that reacts to Backend can still read
	// the previous privilege, result and text.
	UE_MVVM_SET_PROPERTY_VALUE(Backend, InBackend);
	UE_MVVM_SET_PROPERTY_VALUE(Privilege, InPrivilege);
	UE_MVVM_SET_PROPERTY_VALUE(Result, InResult);
	UE_MVVM_SET_PROPERTY_VALUE(FailureDescription, InFailureDescription);
}
