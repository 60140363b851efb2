#pragma once

#include "GameplayTagAssetInterface.h"
#include "GameplayTagContainer.h"
#include "MVVMViewModelBase.h"
#include "Engine/Engine.h"
#include "Online/CoreOnline.h"
#include "OnlineIntegrationTypes.h"

namespace UE::Online
{
	class IOnlineServices;
}

class UOnlineIntegrationBackend;
class UOnlineIntegrationState;
class UOnlineIntegrationSubsystem;

DECLARE_MULTICAST_DELEGATE_TwoParams(FOnOnlineBackendConnectionStatusChanged, UOnlineIntegrationBackend*, EOnlineBackendConnectionStatus);

// One configured online backend, bound to the online services of one provider. Configured per
// object in the section "<BackendId> OnlineBackend" of the engine configuration; always made as
// UOnlineIntegrationBackendPrivate, whose outer is the online integration subsystem.
class UOnlineIntegrationBackend : public UMVVMViewModelBase, public IGameplayTagAssetInterface
{
	DECLARE_UCLASS(UOnlineIntegrationBackend, UMVVMViewModelBase)
	UE_MVVM_FIELDS(ConnectionStatus, BackendTraits)
public:
	// Broadcast by every SetConnectionStatus, changed or not; offered to the game.
	FOnOnlineBackendConnectionStatusChanged OnConnectionStatusChanged;

	// Nothing when the tag is valid and already an explicit trait; otherwise adds it (an invalid
	// tag adds nothing) and notifies BackendTraits.
	void AddTraitTag(const FGameplayTag& Tag);
	// Removes an explicit trait and notifies; otherwise nothing.
	void ClearTraitTag(const FGameplayTag& Tag);
	// Explicit traits only: parents do not count.
	bool HasTraitTag(const FGameplayTag& Tag) const;

	void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const override;

	UOnlineIntegrationSubsystem* GetSubsystem() const;
	UOnlineIntegrationState* GetOnlineIntegrationState() const;

	const FName& GetServiceProviderName() const { return ServiceProviderName; }
	EOnlineBackendConnectionStatus GetConnectionStatus() const { return ConnectionStatus; }
	const FGameplayTagContainer& GetBackendTraits() const { return BackendTraits; }
	const TArray<FNetDriverDefinition>& GetNetDriverDefinitions() const { return NetDriverDefinitions; }
	const TSet<FName>& GetMirrorSessionBackends() const { return MirrorSessionBackends; }
	const TArray<FGameplayTag>& GetDefaultBackendTraits() const { return DefaultBackendTraits; }
	const TArray<FGameplayTag>& GetLoginTags() const { return LoginTags; }
	EOnlineCrossplayGroup GetCrossplayGroup() const { return CrossplayGroup; }
	const TSharedPtr<UE::Online::IOnlineServices>& GetServices() const { return OnlineServices; }

protected:
	// The name of an online services type as the online services spell it ("Epic", "Steam" ...).
	FName ServiceProviderName;
	// Net drivers a client installs before travelling to a session of this backend.
	TArray<FNetDriverDefinition> NetDriverDefinitions;
	// Provider names of the backends on which a session hosted here gets mirror sessions.
	TSet<FName> MirrorSessionBackends;
	EOnlineBackendConnectionStatus ConnectionStatus = EOnlineBackendConnectionStatus::NotConnected;
	// Rebuilt from DefaultBackendTraits when the backend initialises.
	FGameplayTagContainer BackendTraits;
	TArray<FGameplayTag> DefaultBackendTraits;
	// Tags a local user carries while logged in on this backend.
	TArray<FGameplayTag> LoginTags;
	EOnlineCrossplayGroup CrossplayGroup = EOnlineCrossplayGroup::OCG_CROSSPLAY_GROUP_ONE;
	// Null until InitializeBackend finds the provider's services.
	TSharedPtr<UE::Online::IOnlineServices> OnlineServices;
};
