#pragma once

#include "Subsystems/GameInstanceSubsystem.h"

class UMVVMViewModelCollectionObject;

// The game instance's shared view models.
class UMVVMGameSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UMVVMGameSubsystem, UGameInstanceSubsystem)
public:
	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override;

	// Created with the subsystem; null after Deinitialize.
	UMVVMViewModelCollectionObject* GetViewModelCollection() const { return ViewModelCollection.Get(); }

private:
	TObjectPtr<UMVVMViewModelCollectionObject> ViewModelCollection;
};
