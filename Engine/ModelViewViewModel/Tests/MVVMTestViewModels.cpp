/*
 * Registers the test view models with the reflection system and marks the listed properties as
 * readable by Blueprint and field-notifying. The field ids themselves come from the UE_MVVM_FIELDS
 * lists in the header.
 */
#include "MVVMTestViewModels.h"

IMPLEMENT_UCLASS(UTestStatusViewModel, "/Script/ModelViewViewModelTests", CLASS_None)
{
	Builder.Property("DisplayName", &UTestStatusViewModel::DisplayName, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("StatusText", &UTestStatusViewModel::StatusText, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Count", &UTestStatusViewModel::Count, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Ratio", &UTestStatusViewModel::Ratio, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Items", &UTestStatusViewModel::Items, CPF_BlueprintReadOnly | CPF_FieldNotify);
}

IMPLEMENT_UCLASS(UTestDetailedViewModel, "/Script/ModelViewViewModelTests", CLASS_None)
{
	Builder.Property("Detail", &UTestDetailedViewModel::Detail, CPF_BlueprintReadOnly | CPF_FieldNotify);
}

IMPLEMENT_UCLASS(UTestPlainSubclassViewModel, "/Script/ModelViewViewModelTests", CLASS_None)
{
}

// Registers no property, yet the field id Value exists, because the header's field list alone
// defines it.
IMPLEMENT_UCLASS(UTestOtherViewModel, "/Script/ModelViewViewModelTests", CLASS_None)
{
}
