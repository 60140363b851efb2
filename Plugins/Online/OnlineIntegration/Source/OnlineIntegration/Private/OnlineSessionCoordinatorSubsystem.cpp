#include "OnlineSessionCoordinatorSubsystem.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UOnlineSessionCoordinatorSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

void UOnlineSessionCoordinatorSubsystem::BroadcastPresenceUpdate(FDateTime /*Timestamp*/)
{
	// No player registers yet: nobody to pass the timestamp on to.
}
