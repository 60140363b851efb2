#include "SessionDefinition.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(USessionDefinition, ONLINEINTEGRATION_PACKAGE, CLASS_PerObjectConfig)
{
	Builder.Property("bCreateOnlineSession", &USessionDefinition::bCreateOnlineSession, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("DisplayName", &USessionDefinition::DisplayName, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("DescriptionText", &USessionDefinition::DescriptionText, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("bIsServerSession", &USessionDefinition::bIsServerSession);
	Builder.Property("HostingBackend", &USessionDefinition::HostingBackend);
	Builder.Property("DefaultSettingsProfile", &USessionDefinition::DefaultSettingsProfile, CPF_BlueprintReadOnly);
	Builder.Property("bCreateMirrorSessions", &USessionDefinition::bCreateMirrorSessions);
	Builder.Property("NetDriverClassName", &USessionDefinition::NetDriverClassName);
	Builder.Property("bConditionsFulfilled", &USessionDefinition::bConditionsFulfilled, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("FailureReason", &USessionDefinition::FailureReason, CPF_BlueprintReadOnly | CPF_FieldNotify);
}

void USessionDefinition::PostInitProperties()
{
	Super::PostInitProperties();
}
