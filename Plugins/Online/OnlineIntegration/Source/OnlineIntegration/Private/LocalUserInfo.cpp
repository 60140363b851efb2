#include "LocalUserInfo.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(ULocalUserInfo, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
}
