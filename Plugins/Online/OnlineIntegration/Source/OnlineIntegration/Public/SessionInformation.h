#pragma once

#include "MVVMViewModelBase.h"

// The view model of one game session across its backends. Always made as
// USessionInformationPrivate, with the session subsystem as its outer.
class USessionInformation : public UMVVMViewModelBase
{
	DECLARE_UCLASS(USessionInformation, UMVVMViewModelBase)
};
