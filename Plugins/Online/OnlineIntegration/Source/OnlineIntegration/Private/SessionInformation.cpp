#include "SessionInformation.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(USessionInformation, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
}
