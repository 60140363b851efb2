/*
 * Holds the view-model collection for the subsystem's lifetime: Initialize creates it with the
 * subsystem as outer, and Deinitialize drops the reference before the base shuts down.
 */
#include "MVVMGameSubsystem.h"

#include "MVVMViewModelCollection.h"

IMPLEMENT_UCLASS(UMVVMGameSubsystem, "/Script/ModelViewViewModel", CLASS_None)
{
	Builder.Function("GetViewModelCollection", &UMVVMGameSubsystem::GetViewModelCollection, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

void UMVVMGameSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	ViewModelCollection = NewObject<UMVVMViewModelCollectionObject>(this, nullptr, FName("ViewModelCollection"));
}

void UMVVMGameSubsystem::Deinitialize()
{
	ViewModelCollection = nullptr;
	Super::Deinitialize();
}
