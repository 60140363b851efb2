#include "SessionInformationPrivate.h"

#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(USessionInformationPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

void USessionInformationPrivate::HandleSessionUpdated(const UE::Online::FSessionUpdate& SessionUpdate, UOnlineIntegrationBackend* Backend)
{
}
