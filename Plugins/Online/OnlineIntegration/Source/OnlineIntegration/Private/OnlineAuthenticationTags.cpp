/*
 * Defines and registers the gameplay tags that the authentication sequence attaches to its failure
 * events. The list serves two uses: LogoutFailure, ExternalAuthFailure and NoError are taken
 * directly from their members, while the tags below LoginFailure are found by a name put together
 * from that prefix and an error id. Those strings must therefore keep matching the error ids, or
 * the lookup in GetLoginFailureTagForError yields an invalid tag and no event goes out.
 */
#include "OnlineAuthenticationTags.h"

// Renaming this tag changes the prefix that GetLoginFailureTagForError builds on, so every name
// below that starts with it has to change too.
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LogoutFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LogoutFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
// Sent when the token query fails, which is separate from the login failing: the login is still
// attempted afterwards.
FNativeGameplayTag FOnlineAuthenticationTags::ExternalAuthFailure(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.ExternalAuthFailure", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
// For an error with the id "Common.NoConnection" the lookup appends a dot and the id to
// "Online.Error.LoginFailure", which gives exactly this name.
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_NoConnection(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.NoConnection", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_InvalidCreds(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.InvalidCreds", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_InvalidUser(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.InvalidUser", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_InvalidAuth(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.InvalidAuth", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_AccessDenied(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.AccessDenied", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_TooManyRequests(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.TooManyRequests", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_AlreadyPending(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.AlreadyPending", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_InvalidParams(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.InvalidParams", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_InvalidResults(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.InvalidResults", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_IncompatibleVersion(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.IncompatibleVersion", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_NotConfigured(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.NotConfigured", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_NotImplemented(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.NotImplemented", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_NotFound(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.NotFound", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_WillRetry(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.WillRetry", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_Timeout(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.Timeout", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
// Matches just the id "Common.Unknown"; it is not a fallback for ids without a tag of their own.
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Common_Unknown(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Common.Unknown", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
// Login drops this error when it is the outermost one, before looking for a tag, so the lookup can
// arrive here only by recursing into inner errors.
FNativeGameplayTag FOnlineAuthenticationTags::LoginFailure_Auth_AlreadyLoggedIn(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.Error.LoginFailure.Auth.AlreadyLoggedIn", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
// Lies outside "Online.Error", so a listener that matches on that parent tag is not told of a
// cancelled login.
FNativeGameplayTag FOnlineAuthenticationTags::NoError(UE_PLUGIN_NAME, UE_MODULE_NAME, "Online.NoError", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
