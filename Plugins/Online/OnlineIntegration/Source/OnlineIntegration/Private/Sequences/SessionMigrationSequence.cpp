#include "SessionMigrationSequence.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(USessionMigrationSequence, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
}
