#pragma once

#include "NativeGameplayTags.h"

// Failure events of hosting a session, registered when the module loads.
struct FSessionCreationTags
{
	// "Online.Error.CreateMainSessionFailure": the hosting backend is not connected, or the main
	// session's creation failed.
	static FNativeGameplayTag CreateMainSessionFailure;
	// "Online.Error.CreateMirrorSessionFailure": a mirror session's creation failed.
	static FNativeGameplayTag CreateMirrorSessionFailure;
	// "Online.Error.CreateSessionTimeout": the game was not started in time.
	static FNativeGameplayTag CreateSessionTimeout;
	// "Online.Error.NotLoggedInToSessionBackend": the host is not logged in on the hosting backend
	// when the main session is due.
	static FNativeGameplayTag NotLoggedInToSessionBackend;
	// "Online.Error.NotLoggedInToOnlinePlayBackend": the host is not logged in on the connected
	// hosting backend when the sequence starts.
	static FNativeGameplayTag NotLoggedInToOnlinePlayBackend;
};
