/*
 * Registers the offline-session prompt's two results and an abstract interface without properties
 * or functions of its own.
 */
#include "SessionCreationInteractionHandler.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UENUM(EOfflineSessionPromptResult, ONLINEINTEGRATION_PACKAGE, {"CancelSessionCreation", 0}, {"CreateOfflineSession", 1})

IMPLEMENT_UCLASS(USessionCreationInteractionHandler, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract | CLASS_Interface)
{
}
