#pragma once

#include "MVVMViewModelBase.h"

// One configured kind of game session the game can host; an asset listed in the online
// integration subsystem's SessionDefinitions. The module never changes a definition.
class USessionDefinition : public UMVVMViewModelBase
{
	DECLARE_UCLASS(USessionDefinition, UMVVMViewModelBase)
	UE_MVVM_FIELDS(bCreateOnlineSession, DisplayName, DescriptionText, bConditionsFulfilled, FailureReason)
public:
	bool bCreateOnlineSession = false;

	const FText& GetDisplayName() const { return DisplayName; }
	const FText& GetDescriptionText() const { return DescriptionText; }
	const FName& GetHostingBackend() const { return HostingBackend; }
	const FName& GetDefaultSettingsProfile() const { return DefaultSettingsProfile; }
	bool ShouldCreateMirrorSessions() const { return bCreateMirrorSessions; }
	const TMap<FString, FString>& GetDefaultTravelArguments() const { return DefaultTravelArguments; }
	const FString& GetNetDriverClassName() const { return NetDriverClassName; }

protected:
	void PostInitProperties() override;

	FText DisplayName;
	FText DescriptionText;
	bool bIsServerSession = false;
	// Provider name of the backend that hosts the main session; None hosts without one.
	FName HostingBackend;
	FName DefaultSettingsProfile;
	bool bCreateMirrorSessions = false;
	TMap<FString, FString> DefaultTravelArguments;
	FString NetDriverClassName;
	bool bConditionsFulfilled = false;
	FText FailureReason;
};
