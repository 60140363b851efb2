/*
 * Maps contexts, each a class and a name, to view-model instances. Adding checks the context, the
 * instance and then the class match, and each failure logs a warning and leaves the map untouched.
 * FindViewModelInstance and RemoveViewModel work by context, while RemoveAllViewModelInstance
 * works by instance.
 */
#include "MVVMViewModelCollection.h"

#include "MVVMViewModelBase.h"

IMPLEMENT_UCLASS(UMVVMViewModelCollectionObject, "/Script/ModelViewViewModel", CLASS_None)
{
}

bool UMVVMViewModelCollectionObject::AddViewModelInstance(FMVVMViewModelContext Context, UMVVMViewModelBase* ViewModel)
{
	if (!Context.IsValid())
	{
		// An invalid context may have no class at all, so the log must not dereference it blindly.
		UE_LOG(LogMVVM, Warning, "AddViewModelInstance: the context (class %s, name %s) is not valid", Context.ContextClass ? *Context.ContextClass->GetName() : "None", Context.ContextName.GetPlainNameString());
		return false;
	}
	if (!::IsValid(ViewModel))
	{
		UE_LOG(LogMVVM, Warning, "AddViewModelInstance: no view model for context %s", Context.ContextName.GetPlainNameString());
		return false;
	}
	if (!ViewModel->IsA(Context.ContextClass))
	{
		UE_LOG(LogMVVM, Warning, "AddViewModelInstance: %s is not a %s, as context %s expects", *ViewModel->GetClass()->GetName(), *Context.ContextClass->GetName(), Context.ContextName.GetPlainNameString());
		return false;
	}
	Instances.Add(Context, TObjectPtr<UMVVMViewModelBase>(ViewModel));
	return true;
}

bool UMVVMViewModelCollectionObject::RemoveViewModel(FMVVMViewModelContext Context)
{
	return Instances.Remove(Context) > 0;
}

int32 UMVVMViewModelCollectionObject::RemoveAllViewModelInstance(UMVVMViewModelBase* ViewModel)
{
	if (!ViewModel)
	{
		return 0;
	}
	// One instance may be registered under several contexts, so the result can exceed 1.
	return Instances.RemoveAll([ViewModel](const auto& Entry) { return Entry.Value.Get() == ViewModel; });
}

UMVVMViewModelBase* UMVVMViewModelCollectionObject::FindViewModelInstance(FMVVMViewModelContext Context) const
{
	const TObjectPtr<UMVVMViewModelBase>* Found = Instances.Find(Context);
	// An entry whose object is no longer valid stays in the map but is reported as not found.
	return Found && ::IsValid(Found->Get()) ? Found->Get() : nullptr;
}
