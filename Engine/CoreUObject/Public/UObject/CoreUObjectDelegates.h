#pragma once

// FCoreUObjectDelegates (PreLoadMap, PostLoadMapWithWorld) lives with the object layer's globals.
#include "UObject/UObjectGlobals.h"
