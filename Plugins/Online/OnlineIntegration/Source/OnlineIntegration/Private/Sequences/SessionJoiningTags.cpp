/*
 * Defines the three native gameplay tags for failures while joining a session. As static objects
 * they are constructed when the module loads, which registers their names before a join can report
 * one.
 */
#include "Sequences/SessionJoiningTags.h"

FNativeGameplayTag FSessionJoiningTags::GetGameSessionResultFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.GetGameSessionResultFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FSessionJoiningTags::JoinSessionsFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.JoinSessionsFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FSessionJoiningTags::JoinSessionsTimeout(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.JoinSessionsTimeout", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
