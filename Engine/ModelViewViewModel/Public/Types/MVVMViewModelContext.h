#pragma once

#include "CoreUObject.h"

// Names one view-model instance of a collection: the class it is expected to be and a name.
struct FMVVMViewModelContext
{
	UClass* ContextClass = nullptr;
	FName ContextName;

	// Has a class and a name.
	bool IsValid() const { return ContextClass != nullptr && !ContextName.IsNone(); }

	friend bool operator==(const FMVVMViewModelContext& A, const FMVVMViewModelContext& B)
	{
		return A.ContextClass == B.ContextClass && A.ContextName == B.ContextName;
	}
	friend uint32 GetTypeHash(const FMVVMViewModelContext& Context)
	{
		return HashCombine(GetTypeHash(static_cast<const void*>(Context.ContextClass)), GetTypeHash(Context.ContextName));
	}
};
