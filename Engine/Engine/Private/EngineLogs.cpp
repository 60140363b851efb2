/*
 * Defines the log categories that the engine's sources share through one header.
 */
#include "EngineLogs.h"

DEFINE_LOG_CATEGORY(LogEngine);
DEFINE_LOG_CATEGORY(LogWorld);
DEFINE_LOG_CATEGORY(LogSubsystemCollection);
DEFINE_LOG_CATEGORY(LogPlayerManagement);
DEFINE_LOG_CATEGORY(LogNet);
