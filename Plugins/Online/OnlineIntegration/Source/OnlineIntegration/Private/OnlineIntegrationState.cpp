/*
 * Gives game code and UI one place to read the online state from: the backends, the first user, a
 * pending migration and the loaded session definitions. The fields are read-only and notifying
 * here, and a derived class writes them. The look-ups are linear searches that return the first
 * match, or null when there is none, so callers have to check the result.
 */
#include "OnlineIntegrationState.h"

#include "GameplayTagContainerViewModel.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationTypes.h"
#include "SessionDefinition.h"
#include "SessionMigrationSequence.h"

IMPLEMENT_UCLASS(UOnlineIntegrationState, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("PlatformBackend", &UOnlineIntegrationState::PlatformBackend, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("ExternalBackend", &UOnlineIntegrationState::ExternalBackend, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Backends", &UOnlineIntegrationState::Backends, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("FirstUserInfo", &UOnlineIntegrationState::FirstUserInfo, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PendingSessionMigration", &UOnlineIntegrationState::PendingSessionMigration, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("TagContainer", &UOnlineIntegrationState::TagContainer, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("SessionDefinitions", &UOnlineIntegrationState::SessionDefinitions, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("GetBackendByIndex", &UOnlineIntegrationState::GetBackendByIndex, FUNC_BlueprintPure);
	Builder.Function("GetBackendByProvider", &UOnlineIntegrationState::GetBackendByProvider, FUNC_BlueprintPure);
	Builder.Function("GetSessionDefinitionByName", &UOnlineIntegrationState::GetSessionDefinitionByName, FUNC_BlueprintPure);
	Builder.Function("GetDefaultSessionDefinition", &UOnlineIntegrationState::GetDefaultSessionDefinition, FUNC_BlueprintCallable);
}

UOnlineIntegrationState::UOnlineIntegrationState()
{
	// Created with the object, so the tag view model is there before the subsystem fills it with
	// the platform traits.
	TagContainer = CreateDefaultSubobject<UGameplayTagContainerViewModel>(FName("TagContainer"));
}

// Builds a new array of plain pointers on each call, in the order the backends were added.
// Changing the result does not change the state.
TArray<UOnlineIntegrationBackend*> UOnlineIntegrationState::GetBackends() const
{
	TArray<UOnlineIntegrationBackend*> Out;
	Out.Reserve(Backends.Num());
	for (const TObjectPtr<UOnlineIntegrationBackend>& Backend : Backends)
	{
		Out.Add(Backend.Get());
	}
	return Out;
}

UOnlineIntegrationBackend* UOnlineIntegrationState::GetBackendByIndex(int32 Index) const
{
	// The index is a position among the backends that initialized, not among the configured ids.
	// Negative and too large values give null.
	return Backends.IsValidIndex(Index) ? Backends[Index].Get() : nullptr;
}

// Compares the configured provider name, not the object name; when two backends share a provider,
// the one added first wins.
UOnlineIntegrationBackend* UOnlineIntegrationState::GetBackendByProvider(FName ProviderName) const
{
	for (const TObjectPtr<UOnlineIntegrationBackend>& Backend : Backends)
	{
		if (Backend && Backend->GetServiceProviderName() == ProviderName)
		{
			return Backend.Get();
		}
	}
	return nullptr;
}

UOnlineIntegrationBackend* UOnlineIntegrationState::GetBackendByOnlineServiceType(UE::Online::EOnlineServices ServiceType) const
{
	// Finds a backend only if its configured provider name matches the text the online services
	// library gives for the enum value.
	return GetBackendByProvider(FName(UE::Online::LexToString(ServiceType)));
}

FString UOnlineIntegrationState::ConvertServiceEnumToServiceProviderString(UE::Online::EOnlineServices ServiceType)
{
	return FString(UE::Online::LexToString(ServiceType));
}

USessionDefinition* UOnlineIntegrationState::GetSessionDefinitionByName(FName DefinitionName) const
{
	const FString Wanted = DefinitionName.ToString();
	for (const TObjectPtr<USessionDefinition>& Definition : SessionDefinitions)
	{
		// The definition's object name is compared, without its path, so definitions from
		// different packages need distinct names to be told apart.
		if (Definition && Definition->GetName() == Wanted)
		{
			return Definition.Get();
		}
	}
	return nullptr;
}

USessionDefinition* UOnlineIntegrationState::GetDefaultSessionDefinition() const
{
	if (SessionDefinitions.IsEmpty())
	{
		UE_LOG(LogOnlineIntegration, Error, "GetDefaultSessionDefinition: no session definition is loaded");
		return nullptr;
	}
	// The default is simply the definition added first, so the load order decides it.
	return SessionDefinitions[0].Get();
}
