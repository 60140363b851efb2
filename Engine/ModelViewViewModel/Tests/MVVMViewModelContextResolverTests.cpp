/*
 * Tests the resolver through a subclass that hands out one shared view model: it must return that
 * instance for a matching class, null for another, and be told when the instance is given back.
 */
#include "MVVMTestViewModels.h"
#include "View/MVVMViewModelContextResolver.h"

#include <gtest/gtest.h>

namespace
{
	// Hands out one shared instance and counts what the views give back.
	class UTestSharedResolver : public UMVVMViewModelContextResolver
	{
		DECLARE_UCLASS(UTestSharedResolver, UMVVMViewModelContextResolver)
	public:
		UObject* CreateInstance(const UClass* ExpectedType, const UUserWidget* UserWidget, const UMVVMView* View) const override
		{
			// Shared must be set before a call with an expected type, because it is dereferenced
			// to check its class.
			return ExpectedType && Shared->IsA(ExpectedType) ? Shared.Get() : nullptr;
		}
		void DestroyInstance(const UObject* ViewModel, const UMVVMView* View) const override { ++Destroyed; }

		TObjectPtr<UTestStatusViewModel> Shared;
		// Mutable because DestroyInstance is const in the base class and still has to count.
		mutable int32 Destroyed = 0;
	};
}

IMPLEMENT_UCLASS(UTestSharedResolver, "/Script/ModelViewViewModelTests", CLASS_None)
{
}

TEST(UMVVMViewModelContextResolver, BaseIsAbstractAndSubclassesResolve)
{
	FProcessContext Process("Resolver");
	FProcessScope Scope(Process);
	// Both virtual functions have bodies, so it is the class flag and not C++ that prevents
	// creating the base.
	EXPECT_TRUE(UMVVMViewModelContextResolver::StaticClass()->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_FALSE(UMVVMViewModelContextResolver::StaticClass()->CanBeInstantiated());

	TStrongObjectPtr<UTestSharedResolver> Resolver(NewObject<UTestSharedResolver>());
	Resolver->Shared = NewObject<UTestStatusViewModel>();
	// Calling through the base type shows that the overrides are reached by virtual dispatch.
	const UMVVMViewModelContextResolver* Base = Resolver.Get();
	EXPECT_EQ(Base->CreateInstance(UTestStatusViewModel::StaticClass(), nullptr, nullptr), Resolver->Shared.Get());
	EXPECT_EQ(Base->CreateInstance(UTestOtherViewModel::StaticClass(), nullptr, nullptr), nullptr);
	Base->DestroyInstance(Resolver->Shared.Get(), nullptr);
	EXPECT_EQ(Resolver->Destroyed, 1);
}
