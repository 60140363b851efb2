#pragma once

#include "Delegates/Delegate.h"
#include "Misc/ProcessContext.h"

class UWorld;

// Object-layer events. Each simulated process has its own instances:
// FCoreUObjectDelegates::PostLoadMapWithWorld->AddUObject(this, &UFoo::HandlePostLoadMap).
class FCoreUObjectDelegates
{
public:
	DECLARE_MULTICAST_DELEGATE_OneParam(FPreLoadMapDelegate, const FString& /*MapName*/);
	DECLARE_MULTICAST_DELEGATE_OneParam(FPostLoadMapDelegate, UWorld* /*LoadedWorld*/);

	// A map is about to load; the old world still exists.
	static inline TProcessGlobal<FPreLoadMapDelegate> PreLoadMap;
	// A map has loaded: its world exists, its subsystems are initialised and play has begun.
	static inline TProcessGlobal<FPostLoadMapDelegate> PostLoadMapWithWorld;
};
