/*
 * Declares the engine's shared log categories; each needs exactly one matching DEFINE_LOG_CATEGORY
 * in a source file.
 */
#pragma once

#include "Logging/LogMacros.h"

DECLARE_LOG_CATEGORY_EXTERN(LogEngine, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogWorld, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogSubsystemCollection, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogPlayerManagement, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogNet, Log, All);
