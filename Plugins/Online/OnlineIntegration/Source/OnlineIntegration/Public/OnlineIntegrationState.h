#pragma once

#include "MVVMViewModelBase.h"
#include "Online/CoreOnline.h"

class UGameplayTagContainerViewModel;
class ULocalUserInfo;
class UOnlineIntegrationBackend;
class USessionDefinition;
class USessionMigrationSequence;

// The global state, published as the view model "OnlineIntegration": the backends, the first
// local user, the session sequence under way and the session definitions. Always made as
// UOnlineIntegrationStatePrivate.
class UOnlineIntegrationState : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlineIntegrationState, UMVVMViewModelBase)
	UE_MVVM_FIELDS(PlatformBackend, ExternalBackend, Backends, FirstUserInfo, PendingSessionMigration, TagContainer, SessionDefinitions)
public:
	UOnlineIntegrationState();

	UOnlineIntegrationBackend* GetPlatformBackend() const { return PlatformBackend.Get(); }
	UOnlineIntegrationBackend* GetExternalBackend() const { return ExternalBackend.Get(); }
	ULocalUserInfo* GetFirstUserInfo() const { return FirstUserInfo.Get(); }
	USessionMigrationSequence* GetPendingSessionMigrationSequence() const { return PendingSessionMigration.Get(); }
	UGameplayTagContainerViewModel* GetTagContainer() const { return TagContainer.Get(); }
	// A copy of the backends.
	TArray<UOnlineIntegrationBackend*> GetBackends() const;
	// The backends without a copy, for the module's per-event look-ups.
	const TArray<TObjectPtr<UOnlineIntegrationBackend>>& GetBackendList() const { return Backends; }
	const TArray<TObjectPtr<USessionDefinition>>& GetSessionDefinitions() const { return SessionDefinitions; }

	// Null for a negative index or one not below the count.
	UOnlineIntegrationBackend* GetBackendByIndex(int32 Index) const;
	// The first backend whose ServiceProviderName equals the name.
	UOnlineIntegrationBackend* GetBackendByProvider(FName ProviderName) const;
	// The first backend whose ServiceProviderName is the services type's text.
	UOnlineIntegrationBackend* GetBackendByOnlineServiceType(UE::Online::EOnlineServices ServiceType) const;
	static FString ConvertServiceEnumToServiceProviderString(UE::Online::EOnlineServices ServiceType);
	// The first loaded definition whose object name equals the name without regard to case.
	USessionDefinition* GetSessionDefinitionByName(FName DefinitionName) const;
	// The first loaded definition; null, with an Error line, when none was loaded.
	USessionDefinition* GetDefaultSessionDefinition() const;

protected:
	TObjectPtr<UOnlineIntegrationBackend> PlatformBackend;
	TObjectPtr<UOnlineIntegrationBackend> ExternalBackend;
	TArray<TObjectPtr<UOnlineIntegrationBackend>> Backends;
	TObjectPtr<ULocalUserInfo> FirstUserInfo;
	TObjectPtr<USessionMigrationSequence> PendingSessionMigration;
	TObjectPtr<UGameplayTagContainerViewModel> TagContainer;
	TArray<TObjectPtr<USessionDefinition>> SessionDefinitions;
};
