#pragma once

#include "NativeGameplayTags.h"

// Tags of the failure events an authentication sequence dispatches, registered when the module
// loads. The per-error login tags are looked up by name; their members exist to register them.
struct FOnlineAuthenticationTags
{
	// "Online.Error.LoginFailure": never dispatched itself; the prefix of the per-error tags.
	static FNativeGameplayTag LoginFailure;
	static FNativeGameplayTag LogoutFailure;
	static FNativeGameplayTag ExternalAuthFailure;
	static FNativeGameplayTag LoginFailure_Common_NoConnection;
	static FNativeGameplayTag LoginFailure_Common_InvalidCreds;
	static FNativeGameplayTag LoginFailure_Common_InvalidUser;
	static FNativeGameplayTag LoginFailure_Common_InvalidAuth;
	static FNativeGameplayTag LoginFailure_Common_AccessDenied;
	static FNativeGameplayTag LoginFailure_Common_TooManyRequests;
	static FNativeGameplayTag LoginFailure_Common_AlreadyPending;
	static FNativeGameplayTag LoginFailure_Common_InvalidParams;
	static FNativeGameplayTag LoginFailure_Common_InvalidResults;
	static FNativeGameplayTag LoginFailure_Common_IncompatibleVersion;
	static FNativeGameplayTag LoginFailure_Common_NotConfigured;
	static FNativeGameplayTag LoginFailure_Common_NotImplemented;
	static FNativeGameplayTag LoginFailure_Common_NotFound;
	static FNativeGameplayTag LoginFailure_Common_WillRetry;
	static FNativeGameplayTag LoginFailure_Common_Timeout;
	static FNativeGameplayTag LoginFailure_Common_Unknown;
	// Reached only as the inner error of another login error.
	static FNativeGameplayTag LoginFailure_Auth_AlreadyLoggedIn;
	// A cancelled login.
	static FNativeGameplayTag NoError;
};
