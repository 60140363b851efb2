/*
 * Holds the configured description of one online backend and the trait tags that other code
 * queries to choose its behaviour. The traits change at run time through AddTraitTag and
 * ClearTraitTag, which notify listeners of BackendTraits, and are read through HasTraitTag or as a
 * whole through GetOwnedGameplayTags. A backend finds the shared state by way of the subsystem
 * that is its outer.
 */
#include "OnlineIntegrationBackend.h"

#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"

// Per-object config gives each backend its own section, so several instances of one class can
// carry different providers and traits.
IMPLEMENT_UCLASS(UOnlineIntegrationBackend, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract | CLASS_PerObjectConfig)
{
	Builder.Config("Engine");
	Builder.Property("ServiceProviderName", &UOnlineIntegrationBackend::ServiceProviderName, CPF_Config | CPF_BlueprintReadOnly);
	Builder.Property("NetDriverDefinitions", &UOnlineIntegrationBackend::NetDriverDefinitions, CPF_Config);
	Builder.Property("MirrorSessionBackends", &UOnlineIntegrationBackend::MirrorSessionBackends, CPF_Config);
	Builder.Property("ConnectionStatus", &UOnlineIntegrationBackend::ConnectionStatus, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("BackendTraits", &UOnlineIntegrationBackend::BackendTraits, CPF_Config | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("DefaultBackendTraits", &UOnlineIntegrationBackend::DefaultBackendTraits, CPF_Config);
	Builder.Property("LoginTags", &UOnlineIntegrationBackend::LoginTags, CPF_Config);
	Builder.Property("CrossplayGroup", &UOnlineIntegrationBackend::CrossplayGroup);
	Builder.Function("AddTraitTag", &UOnlineIntegrationBackend::AddTraitTag, FUNC_BlueprintCallable);
	Builder.Function("ClearTraitTag", &UOnlineIntegrationBackend::ClearTraitTag, FUNC_BlueprintCallable);
	Builder.Function("HasTraitTag", &UOnlineIntegrationBackend::HasTraitTag, FUNC_BlueprintPure);
}

void UOnlineIntegrationBackend::AddTraitTag(const FGameplayTag& Tag)
{
	if (Tag.IsValid() && BackendTraits.HasTagExact(Tag))
	{
		return;
	}
	BackendTraits.AddTag(Tag);
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(BackendTraits);
}

void UOnlineIntegrationBackend::ClearTraitTag(const FGameplayTag& Tag)
{
	// An exact match is required: clearing a parent tag leaves its children in place, and
	// listeners are not notified when nothing was removed.
	if (Tag.IsValid() && BackendTraits.HasTagExact(Tag))
	{
		BackendTraits.RemoveTag(Tag);
		UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(BackendTraits);
	}
}

bool UOnlineIntegrationBackend::HasTraitTag(const FGameplayTag& Tag) const
{
	// Parent tags do not match. With only "A.B" held, asking for "A" gives false, unlike the
	// subsystem's HasTraitTag, which accepts parents.
	return Tag.IsValid() && BackendTraits.HasTagExact(Tag);
}

void UOnlineIntegrationBackend::GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const
{
	TagContainer.AppendTags(BackendTraits);
}

UOnlineIntegrationSubsystem* UOnlineIntegrationBackend::GetSubsystem() const
{
	// Works only while the subsystem is somewhere in the outer chain, so a backend has to be
	// created with the subsystem as its outer.
	return GetTypedOuter<UOnlineIntegrationSubsystem>();
}

UOnlineIntegrationState* UOnlineIntegrationBackend::GetOnlineIntegrationState() const
{
	const UOnlineIntegrationSubsystem* Subsystem = GetSubsystem();
	return Subsystem ? Subsystem->GetOnlineIntegrationState() : nullptr;
}
