#pragma once

#include "CoreUObject.h"

class UMVVMView;
class UUserWidget;

// Decides which view-model instance a view binds to. Subclass it; the base creates nothing.
class UMVVMViewModelContextResolver : public UObject
{
	DECLARE_UCLASS(UMVVMViewModelContextResolver, UObject)
public:
	// The instance for the view; null when there is none. The result must be of ExpectedType.
	virtual UObject* CreateInstance(const UClass* ExpectedType, const UUserWidget* UserWidget, const UMVVMView* View) const { return nullptr; }
	// Called when the view no longer uses the instance CreateInstance gave it.
	virtual void DestroyInstance(const UObject* ViewModel, const UMVVMView* View) const {}
};
