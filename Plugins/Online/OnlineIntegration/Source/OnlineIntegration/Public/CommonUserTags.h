#pragma once

#include "NativeGameplayTags.h"

// Native tags of the user subsystem, registered when the module loads.
struct FCommonUserTags
{
	// "Platform.Trait.RequiresStrictControllerMapping"
	static FNativeGameplayTag Platform_Trait_RequiresStrictControllerMapping;
	// "Platform.Trait.SingleOnlineUser": the platform has one online user.
	static FNativeGameplayTag Platform_Trait_SingleOnlineUser;
	// "Online.Error": the root of every failure event's tag.
	static FNativeGameplayTag OnlineError;
};
