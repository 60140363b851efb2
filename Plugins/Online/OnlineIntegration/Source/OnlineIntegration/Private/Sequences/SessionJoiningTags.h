#pragma once

#include "NativeGameplayTags.h"

// Failure events of joining a session, registered when the module loads.
struct FSessionJoiningTags
{
	// "Online.Error.GetGameSessionResultFailure": after the joins the game session or its connect
	// string cannot be had on the session backend.
	static FNativeGameplayTag GetGameSessionResultFailure;
	// "Online.Error.JoinSessionsFailure": a backend's join failed.
	static FNativeGameplayTag JoinSessionsFailure;
	// "Online.Error.JoinSessionsTimeout": leaving and joining took too long.
	static FNativeGameplayTag JoinSessionsTimeout;
};
