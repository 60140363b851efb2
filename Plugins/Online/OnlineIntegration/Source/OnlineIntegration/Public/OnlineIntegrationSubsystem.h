#pragma once

#include "Engine/Engine.h"
#include "GameplayTagContainer.h"
#include "Online/CoreOnline.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "UObject/SoftObjectPtr.h"

class UCommonSessionSubsystem;
class UCommonUserSubsystem;
class UOnlineIntegrationBackend;
class UOnlineIntegrationState;
class USessionDefinition;

// The game-instance subsystem every other part of the module depends on. At start-up it creates
// the global state, one backend per configured backend id, loads the session definitions and
// publishes the state as the view model "OnlineIntegration"; afterwards it only answers.
// Configured in the class section "/Script/OnlineIntegration.OnlineIntegrationSubsystem".
class UOnlineIntegrationSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UOnlineIntegrationSubsystem, UGameInstanceSubsystem)
public:
	// True exactly when no class derives directly from this one, so a game subclass takes its place.
	bool ShouldCreateSubsystem(UObject* Outer) const override;
	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override;
	// False when the platform has the trait "Platform.Trait.SingleOnlineUser".
	virtual bool ShouldWaitForStartInput() const;

	UOnlineIntegrationState* GetOnlineIntegrationState() const { return OnlineIntegrationState.Get(); }
	UCommonUserSubsystem* GetUserManager() const;
	UCommonSessionSubsystem* GetSessionManager() const;
	// Explicit traits and their parents count; false for an invalid tag.
	bool HasTraitTag(const FGameplayTag& Tag) const;
	const FGameplayTagContainer& GetTraitTags() const { return TraitTags; }
	const TArray<FNetDriverDefinition>& GetDefaultNetDriverDefinitions() const { return DefaultNetDriverDefinitions; }
	// The first backend whose online services are of that type (the backend an online id
	// belongs to); null when none is, or when the state is gone.
	UOnlineIntegrationBackend* GetServiceProviderBackend(UE::Online::EOnlineServices ServicesType) const;
	// The first backend whose backend id (object name) is the name.
	UOnlineIntegrationBackend* GetBackendByName(FName BackendName) const;

	const TArray<FName>& GetBackendIds() const { return BackendIds; }

protected:
	TObjectPtr<UOnlineIntegrationState> OnlineIntegrationState;
	TArray<FName> BackendIds;
	TArray<TSoftObjectPtr<USessionDefinition>> SessionDefinitions;
	TArray<FNetDriverDefinition> DefaultNetDriverDefinitions;
	TArray<FGameplayTag> PlatformTraits;
	FGameplayTagContainer TraitTags;
};
