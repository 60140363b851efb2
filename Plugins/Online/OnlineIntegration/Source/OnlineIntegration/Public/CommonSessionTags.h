#pragma once

#include "NativeGameplayTags.h"

// Failure events of the session side, registered when the module loads.
struct FCommonSessionTags
{
	// "Online.Error.JoinSessionFailure": declared; never dispatched.
	static FNativeGameplayTag JoinSessionFailure;
	// "Online.Error.FindSessionFailure": resolving a session failed.
	static FNativeGameplayTag FindSessionFailure;
	// "Online.Error.LeaveSessionFailure": declared; never dispatched.
	static FNativeGameplayTag LeaveSessionFailure;
	// "Online.Error.TravelSessionFailure": a travel of the game's world failed.
	static FNativeGameplayTag TravelSessionFailure;
};

// Session traits of a backend.
struct FSessionTraitTags
{
	// "Online.Session.Traits.HasFindFriendSessionSupport"
	static FNativeGameplayTag HasFindFriendSessionSupport;
	// "Online.Session.Traits.HasSessionDiscoveryDisabled"
	static FNativeGameplayTag HasSessionDiscoveryDisabled;
};
