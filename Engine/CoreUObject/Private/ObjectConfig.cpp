#include "UObject/UObjectGlobals.h"

namespace UE::CoreUObject::Private
{
	void LoadObjectConfig(UObject* Object)
	{
		// Filled in with the configuration reader.
	}
}
