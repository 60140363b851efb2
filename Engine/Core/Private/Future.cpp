/*
 * Keeps one process-wide count, starting at zero, which callers reach by reference.
 */
#include "Async/Future.h"

namespace UE::Core::Private
{
	int64& BrokenPromiseCounter()
	{
		static int64 Count = 0;
		return Count;
	}
}
