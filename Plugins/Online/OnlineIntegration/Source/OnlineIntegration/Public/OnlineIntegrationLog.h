#pragma once

#include "CoreMinimal.h"

// Core, privilege observers, mirror-session creation on clients and friend creation.
DECLARE_LOG_CATEGORY_EXTERN(LogOnlineIntegration, Log, All);
// Users, and the platform-invite join flow.
DECLARE_LOG_CATEGORY_EXTERN(LogCommonUser, Log, All);
// Sessions.
DECLARE_LOG_CATEGORY_EXTERN(LogCommonSession, Log, All);
