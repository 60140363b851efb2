#pragma once

#include "Delegates/Delegate.h"
#include "Misc/ProcessContext.h"

// Application-wide events. Each simulated process has its own instances:
// FCoreDelegates::ApplicationHasReactivatedDelegate->AddUObject(this, &UFoo::HandleReactivated).
class FCoreDelegates
{
public:
	DECLARE_MULTICAST_DELEGATE(FApplicationLifetimeDelegate);

	// The application came back to the foreground (raised by the platform, or by a test).
	static inline TProcessGlobal<FApplicationLifetimeDelegate> ApplicationHasReactivatedDelegate;
	// The application is about to go to the background.
	static inline TProcessGlobal<FApplicationLifetimeDelegate> ApplicationWillDeactivateDelegate;
};
