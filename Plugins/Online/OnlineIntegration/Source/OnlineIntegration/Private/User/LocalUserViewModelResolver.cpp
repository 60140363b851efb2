/*
 * Creates the local user view model for a widget, with the widget as its outer, and hands it the
 * widget's owning player before returning it.
 */
#include "LocalUserViewModel.h"

#include "Blueprint/UserWidget.h"
#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(ULocalUserViewModelResolver, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

UObject* ULocalUserViewModelResolver::CreateInstance(const UClass* ExpectedType, const UUserWidget* UserWidget, const UMVVMView* View) const
{
	// Other expected types, null included, go to the base class.
	if (!ExpectedType || !ExpectedType->IsChildOf(ULocalUserViewModel::StaticClass()))
	{
		return Super::CreateInstance(ExpectedType, UserWidget, View);
	}
	ULocalUserViewModel* ViewModel = NewObject<ULocalUserViewModel>(const_cast<UUserWidget*>(UserWidget), const_cast<UClass*>(ExpectedType));
	if (ViewModel)
	{
		ViewModel->SetLocalPlayer(UserWidget ? UserWidget->GetOwningLocalPlayer() : nullptr);
	}
	return ViewModel;
}
