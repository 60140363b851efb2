/*
 * Provides small view models with known fields for the tests: a base with five fields, a subclass
 * adding a sixth, a further subclass adding none, and an unrelated class. Setters go through the
 * compare-and-notify macro and return whether the value changed.
 */
#pragma once

#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "MVVMViewModelBase.h"

// View models shared by the suites of this module.
class UTestStatusViewModel : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UTestStatusViewModel, UMVVMViewModelBase)
	UE_MVVM_FIELDS(DisplayName, StatusText, Count, Ratio, Items)
public:
	bool SetDisplayName(const FString& Value) { return UE_MVVM_SET_PROPERTY_VALUE(DisplayName, Value); }
	bool SetStatusText(const FText& Value) { return UE_MVVM_SET_PROPERTY_VALUE(StatusText, Value); }
	bool SetCount(int32 Value) { return UE_MVVM_SET_PROPERTY_VALUE(Count, Value); }
	bool SetRatio(float Value) { return UE_MVVM_SET_PROPERTY_VALUE(Ratio, Value); }
	bool SetItems(const TArray<int32>& Value) { return UE_MVVM_SET_PROPERTY_VALUE(Items, Value); }
	// Changes the array in place and broadcasts without comparing, so adding the same value twice
	// notifies twice.
	void AddItem(int32 Value)
	{
		Items.Add(Value);
		UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Items);
	}

	FString DisplayName;
	FText StatusText;
	int32 Count = 0;
	float Ratio = 0.0f;
	TArray<int32> Items;
};

// Its field indexes continue after the five inherited ones (0 to 4), so Detail gets index 5.
class UTestDetailedViewModel : public UTestStatusViewModel
{
	DECLARE_UCLASS(UTestDetailedViewModel, UTestStatusViewModel)
	UE_MVVM_FIELDS(Detail)
public:
	bool SetDetail(const FString& Value) { return UE_MVVM_SET_PROPERTY_VALUE(Detail, Value); }
	FString Detail;
};

// Adds no fields of its own: it notifies exactly its base's.
class UTestPlainSubclassViewModel : public UTestDetailedViewModel
{
	DECLARE_UCLASS(UTestPlainSubclassViewModel, UTestDetailedViewModel)
};

// Value has index 0, the same as DisplayName in UTestStatusViewModel, which lets tests prove that
// an index alone does not identify a field.
class UTestOtherViewModel : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UTestOtherViewModel, UMVVMViewModelBase)
	UE_MVVM_FIELDS(Value)
public:
	int32 Value = 0;
};
