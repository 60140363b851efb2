#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"

// The command line of the current simulated process; empty until set.
struct FCommandLine
{
	// Stays valid until the command line of this process changes.
	static const char* Get();
	static bool IsInitialized();
	static bool Set(const char* NewCommandLine);
	// Adds the text at the end, as it stands (include a leading space to separate it).
	static void Append(const char* AppendString);
};
