/*
 * Defines the native gameplay tags that name the ways hosting a session can fail. Each constructor
 * registers its string under this plugin and module during static initialization, so no tag table
 * has to list them. The token argument is what the engine's tag macros pass; it is written out
 * because these are static class members.
 */
#include "Sequences/SessionCreationTags.h"

FNativeGameplayTag FSessionCreationTags::CreateMainSessionFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.CreateMainSessionFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FSessionCreationTags::CreateMirrorSessionFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.CreateMirrorSessionFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FSessionCreationTags::CreateSessionTimeout(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.CreateSessionTimeout", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FSessionCreationTags::NotLoggedInToSessionBackend(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.NotLoggedInToSessionBackend", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FSessionCreationTags::NotLoggedInToOnlinePlayBackend(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.NotLoggedInToOnlinePlayBackend", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
