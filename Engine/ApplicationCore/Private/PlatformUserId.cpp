/*
 * Registers the user id's number as a reflected property.
 */
#include "GenericPlatform/PlatformUserId.h"

IMPLEMENT_USTRUCT(FPlatformUserId, "/Script/ApplicationCore")
{
	Builder.Property("InternalId", &FPlatformUserId::InternalId);
}
