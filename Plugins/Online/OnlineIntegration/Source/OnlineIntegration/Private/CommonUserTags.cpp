/*
 * Defines the static native gameplay tags of FCommonUserTags, two platform traits and one online
 * error, under this plugin and module, so each has one definition shared through the class.
 */
#include "CommonUserTags.h"

FNativeGameplayTag FCommonUserTags::Platform_Trait_RequiresStrictControllerMapping(UE_PLUGIN_NAME, UE_MODULE_NAME, "Platform.Trait.RequiresStrictControllerMapping", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FCommonUserTags::Platform_Trait_SingleOnlineUser(UE_PLUGIN_NAME, UE_MODULE_NAME, "Platform.Trait.SingleOnlineUser", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FCommonUserTags::OnlineError(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
