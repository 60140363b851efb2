/*
 * Registers an abstract interface class that has no reflected properties.
 */
#include "OnlineUserRegistryExtension.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UOnlineUserRegistryExtension, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract | CLASS_Interface)
{
}
