/*
 * Defines native gameplay tags as static members, so their names are registered with the engine's
 * tag manager when the module's statics are constructed and code can use them without a string
 * look-up. Four tags name session errors and two name session traits; RefreshFriends in
 * CommonUserSubsystem.cpp tests HasFindFriendSessionSupport on a backend before it fetches friend
 * sessions.
 */
#include "CommonSessionTags.h"

FNativeGameplayTag FCommonSessionTags::JoinSessionFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.JoinSessionFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FCommonSessionTags::FindSessionFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.FindSessionFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FCommonSessionTags::LeaveSessionFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LeaveSessionFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FCommonSessionTags::TravelSessionFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.TravelSessionFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FSessionTraitTags::HasFindFriendSessionSupport(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Session.Traits.HasFindFriendSessionSupport", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FSessionTraitTags::HasSessionDiscoveryDisabled(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Session.Traits.HasSessionDiscoveryDisabled", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
