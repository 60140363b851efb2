#pragma once

#include "CoreUObject.h"
#include "Types/MVVMViewModelContext.h"

class UMVVMViewModelBase;

// View models shared by name, for instance across the widgets of a game instance. Holds each
// instance strongly until it is removed.
class UMVVMViewModelCollectionObject : public UObject
{
	DECLARE_UCLASS(UMVVMViewModelCollectionObject, UObject)
public:
	// Stores the view model under the context, replacing what was stored there. False, with a
	// Warning line, for an invalid context, a null or destroyed view model, or a view model that is
	// not of the context's class.
	bool AddViewModelInstance(FMVVMViewModelContext Context, UMVVMViewModelBase* ViewModel);
	// False when nothing was stored under the context.
	bool RemoveViewModel(FMVVMViewModelContext Context);
	// Removes the view model from every context it is stored under; returns how many.
	int32 RemoveAllViewModelInstance(UMVVMViewModelBase* ViewModel);
	// Null when nothing valid is stored under the context.
	UMVVMViewModelBase* FindViewModelInstance(FMVVMViewModelContext Context) const;
	int32 Num() const { return Instances.Num(); }

private:
	TMap<FMVVMViewModelContext, TObjectPtr<UMVVMViewModelBase>> Instances;
};
