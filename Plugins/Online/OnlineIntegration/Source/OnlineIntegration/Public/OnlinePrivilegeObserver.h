#pragma once

#include "FailedPrivilegeCheckResult.h"
#include "MVVMViewModelBase.h"
#include "Online/Auth.h"
#include "OnlineIntegrationTypes.h"

class ULocalUserInfo;
class UOnlineIntegrationBackend;
class USessionDefinition;

// One required privilege of one backend and its latest answer.
struct FCachedPrivilegeResult
{
	DECLARE_USTRUCT(FCachedPrivilegeResult)

	ECommonUserPrivilege Privilege = ECommonUserPrivilege::Invalid_Count;
	ECommonUserPrivilegeResult Result = ECommonUserPrivilegeResult::Unknown;
	// Texts that replace the result's own description, per result.
	TMap<ECommonUserPrivilegeResult, FText> FailureReasonDescriptions;
};

// The required privileges of one backend, in the order the session definition lists them.
struct FCachedPrivilegeSet
{
	DECLARE_USTRUCT(FCachedPrivilegeSet)

	TArray<FCachedPrivilegeResult> CachedResults;
};

// Watches, for one local user (its outer), the privileges one session definition requires on
// each backend. Every login-status report of the user re-queries the report's backend; every
// connection-status change of a watched backend re-queries that backend (once per required
// privilege naming it); an application reactivation re-queries every backend. The privileges
// that are not available (an unanswered one included) are published in FailedPrivilegeChecks,
// backend by backend and privilege by privilege, and bIsAvailable says whether none is.
class UOnlinePrivilegeObserver : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlinePrivilegeObserver, UMVVMViewModelBase)
	UE_MVVM_FIELDS(FailedPrivilegeChecks, bIsAvailable, bReQueryPrivilegesOnAppReactivate)
public:
	// Called once, right after creation, with both set. Queries every watched backend; a required
	// privilege naming no backend is skipped with a Warning.
	void Initialize(ULocalUserInfo* InUserInfo, USessionDefinition* InSessionDefinition);
	// Asks the user's privileges on the backend again; nothing for a backend not watched. Answers
	// known at once (not connected, not logged in) are published before this returns.
	void QueryAllPrivilegesForBackend(UOnlineIntegrationBackend* Backend);

	ULocalUserInfo* GetUserInfo() const;
	USessionDefinition* GetSessionDefinition() const { return SessionDefinition.Get(); }
	const TArray<TObjectPtr<UFailedPrivilegeCheckResult>>& GetFailedPrivilegeChecks() const { return FailedPrivilegeChecks; }
	// True until the first answer, then whether every required privilege is available.
	bool IsAvailable() const { return bIsAvailable; }
	bool ShouldReQueryPrivilegesOnAppReactivate() const { return bReQueryPrivilegesOnAppReactivate; }
	// The watched backends in order of first appearance among the required privileges.
	const TMap<TObjectPtr<UOnlineIntegrationBackend>, FCachedPrivilegeSet>& GetRequiredPrivilegesPerBackend() const { return RequiredPrivilegesPerBackend; }

protected:
	void OnBackendLoginStateChanged(ULocalUserInfo* InUserInfo, const TSharedRef<UE::Online::FAccountInfo>& AccountInfo, UOnlineIntegrationBackend* Backend);
	void OnBackendConnectionStateChanged(UObject* Object, UE::FieldNotification::FFieldId FieldId);
	// Bound by name to the application-reactivated delegate.
	void OnApplicationReactivated();
	// Stores the answer for every matching entry and rebuilds the failed checks.
	void OnPrivilegeQueryDone(UOnlineIntegrationBackend* Backend, ECommonUserPrivilege Privilege, ECommonUserPrivilegeResult Result);

	// Back reference: the user owns its observers.
	TWeakObjectPtr<ULocalUserInfo> UserInfo;
	TMap<TObjectPtr<UOnlineIntegrationBackend>, FCachedPrivilegeSet> RequiredPrivilegesPerBackend;
	TArray<TObjectPtr<UFailedPrivilegeCheckResult>> FailedPrivilegeChecks;
	bool bIsAvailable = true;
	bool bReQueryPrivilegesOnAppReactivate = true;
	TObjectPtr<USessionDefinition> SessionDefinition;

private:
	void RebuildFailedPrivilegeChecks();
};
