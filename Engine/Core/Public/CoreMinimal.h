#pragma once

// The core of the engine layer in one include.
#include "Async/Future.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/UnrealString.h"
#include "Delegates/Delegate.h"
#include "HAL/CoreTypes.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/Optional.h"
#include "Misc/ProcessContext.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"
