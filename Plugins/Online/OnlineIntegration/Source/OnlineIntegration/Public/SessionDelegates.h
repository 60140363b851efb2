#pragma once

#include "CoreMinimal.h"
#include "Misc/ProcessContext.h"

class ULocalUserInfo;

// The travel URL's options by name.
using FTravelOptions = TMap<FString, FString>;

// (the user about to travel, the travel URL's options): listeners may add options.
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnJustAboutToTravel, ULocalUserInfo*, FTravelOptions&);

// Process-wide delegates of the session side.
struct FSessionDelegates
{
	// Broadcast by the session creation and joining sequences right before they travel; the
	// sequence then appends the map's entries to the travel URL.
	static inline TProcessGlobal<FOnJustAboutToTravel> OnJustAboutToTravel;
};
