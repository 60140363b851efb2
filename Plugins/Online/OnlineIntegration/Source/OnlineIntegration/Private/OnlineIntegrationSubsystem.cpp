/*
 * Builds the plugin's online state when the game instance starts and answers queries about it.
 * Initialize creates the state, copies the platform traits into it, creates and binds a backend
 * for each configured id, loads the session definitions and finally publishes the state as a
 * global view model for UI. Entries that fail are logged and left out, so the rest still work.
 * Afterwards the subsystem serves as the access point to the state, the user and session
 * subsystems, the platform traits and single backends.
 */
#include "OnlineIntegrationSubsystem.h"

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "CommonUserTags.h"
#include "Engine/GameInstance.h"
#include "GameplayTagContainerViewModel.h"
#include "MVVMGameSubsystem.h"
#include "MVVMViewModelCollection.h"
#include "Online/OnlineServices.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationStatePrivate.h"
#include "SessionDefinition.h"

IMPLEMENT_UCLASS(UOnlineIntegrationSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_Config)
{
	Builder.Config("Engine");
	Builder.Property("OnlineIntegrationState", &UOnlineIntegrationSubsystem::OnlineIntegrationState);
	Builder.Property("BackendIds", &UOnlineIntegrationSubsystem::BackendIds, CPF_Config);
	Builder.Property("SessionDefinitions", &UOnlineIntegrationSubsystem::SessionDefinitions, CPF_Config);
	Builder.Property("DefaultNetDriverDefinitions", &UOnlineIntegrationSubsystem::DefaultNetDriverDefinitions, CPF_Config | CPF_EditDefaultsOnly);
	Builder.Property("PlatformTraits", &UOnlineIntegrationSubsystem::PlatformTraits, CPF_Config);
	Builder.Function("ShouldWaitForStartInput", &UOnlineIntegrationSubsystem::ShouldWaitForStartInput, FUNC_BlueprintPure);
	Builder.Function("GetOnlineIntegrationState", &UOnlineIntegrationSubsystem::GetOnlineIntegrationState, FUNC_BlueprintPure);
	Builder.Function("GetUserManager", &UOnlineIntegrationSubsystem::GetUserManager, FUNC_BlueprintPure);
	Builder.Function("GetSessionManager", &UOnlineIntegrationSubsystem::GetSessionManager, FUNC_BlueprintPure);
	Builder.Function("HasTraitTag", &UOnlineIntegrationSubsystem::HasTraitTag, FUNC_BlueprintPure);
}

bool UOnlineIntegrationSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	// A game subclass takes our place.
	TArray<UClass*> ChildClasses;
	// Direct subclasses are enough: a deeper one implies a direct one, so the search need not
	// recurse.
	GetDerivedClasses(GetClass(), ChildClasses, false);
	return ChildClasses.IsEmpty();
}

void UOnlineIntegrationSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	// The view model subsystem has to exist before the state is registered with it at the end of
	// this method.
	Collection.InitializeDependency(UMVVMGameSubsystem::StaticClass());

	UOnlineIntegrationStatePrivate* State = NewObject<UOnlineIntegrationStatePrivate>(this);

	for (const FGameplayTag& Trait : PlatformTraits)
	{
		TraitTags.AddTag(Trait);
	}
	State->GetTagContainer()->ResetTags(TraitTags);
	// Stored before the backends are created, so a backend that asks for the state during its own
	// set-up finds it.
	OnlineIntegrationState = State;

	for (const FName& BackendId : BackendIds)
	{
		// The backend reads its section "<BackendId> OnlineBackend" while it is created.
		UOnlineIntegrationBackendPrivate* Backend = NewObject<UOnlineIntegrationBackendPrivate>(this, nullptr, BackendId);
		// Only a backend that initialized is added, and roles follow the order of adding. With ids
		// A and B where A fails, B is added first and becomes the platform backend.
		if (Backend && Backend->InitializeBackend())
		{
			State->AddBackend(Backend);
		}
		else
		{
			UE_LOG(LogOnlineIntegration, Error, "Failed to initialize backend %s", BackendId.GetPlainNameString());
		}
	}

	for (const TSoftObjectPtr<USessionDefinition>& DefinitionPath : SessionDefinitions)
	{
		// Blocks until the asset is loaded, so the definitions are available as soon as Initialize
		// returns.
		USessionDefinition* Definition = DefinitionPath.LoadSynchronous();
		if (IsValid(Definition))
		{
			State->AddSessionDefinition(Definition);
		}
		else
		{
			UE_LOG(LogOnlineIntegration, Error, "Failed to load session definition %s", *DefinitionPath.ToString());
		}
	}

	UGameInstance* GameInstance = GetGameInstance();
	UMVVMGameSubsystem* ViewModels = GameInstance ? GameInstance->GetSubsystem<UMVVMGameSubsystem>() : nullptr;
	if (ViewModels && ViewModels->GetViewModelCollection())
	{
		// Registered last, so a widget that binds to it finds backends and definitions in place.
		// The context uses the public base class, and look-ups need that class and this name.
		FMVVMViewModelContext Context;
		Context.ContextClass = UOnlineIntegrationState::StaticClass();
		Context.ContextName = FName("OnlineIntegration");
		ViewModels->GetViewModelCollection()->AddViewModelInstance(Context, State);
	}
}

void UOnlineIntegrationSubsystem::Deinitialize()
{
}

bool UOnlineIntegrationSubsystem::ShouldWaitForStartInput() const
{
	// With a single online user there is no need for a key press to tell which user is playing.
	return !HasTraitTag(FCommonUserTags::Platform_Trait_SingleOnlineUser);
}

UCommonUserSubsystem* UOnlineIntegrationSubsystem::GetUserManager() const
{
	const UGameInstance* GameInstance = GetGameInstance();
	return GameInstance ? GameInstance->GetSubsystem<UCommonUserSubsystem>() : nullptr;
}

UCommonSessionSubsystem* UOnlineIntegrationSubsystem::GetSessionManager() const
{
	const UGameInstance* GameInstance = GetGameInstance();
	return GameInstance ? GameInstance->GetSubsystem<UCommonSessionSubsystem>() : nullptr;
}

bool UOnlineIntegrationSubsystem::HasTraitTag(const FGameplayTag& Tag) const
{
	// Parent tags match here: with "A.B" in the platform traits, asking for "A" gives true. An
	// invalid tag gives false.
	return Tag.IsValid() && TraitTags.HasTag(Tag);
}

UOnlineIntegrationBackend* UOnlineIntegrationSubsystem::GetServiceProviderBackend(UE::Online::EOnlineServices ServicesType) const
{
	const UOnlineIntegrationState* State = OnlineIntegrationState.Get();
	if (!IsValid(State))
	{
		return nullptr;
	}
	for (const TObjectPtr<UOnlineIntegrationBackend>& Backend : State->GetBackendList())
	{
		// Asks the bound services which provider they are instead of comparing configured names,
		// so a backend without services is passed over.
		if (Backend && Backend->GetServices() && Backend->GetServices()->GetServicesProvider() == ServicesType)
		{
			return Backend.Get();
		}
	}
	return nullptr;
}

UOnlineIntegrationBackend* UOnlineIntegrationSubsystem::GetBackendByName(FName BackendName) const
{
	const UOnlineIntegrationState* State = OnlineIntegrationState.Get();
	if (!State)
	{
		return nullptr;
	}
	for (const TObjectPtr<UOnlineIntegrationBackend>& Backend : State->GetBackendList())
	{
		// The object name is the configured backend id, which may differ from the provider name
		// that GetBackendByProvider compares.
		if (Backend && Backend->GetFName() == BackendName)
		{
			return Backend.Get();
		}
	}
	return nullptr;
}
