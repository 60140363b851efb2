#pragma once

#include "MVVMViewModelBase.h"

// The model of one local player. Always made as ULocalUserInfoPrivate by the user subsystem.
class ULocalUserInfo : public UMVVMViewModelBase
{
	DECLARE_UCLASS(ULocalUserInfo, UMVVMViewModelBase)
};
