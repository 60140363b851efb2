/*
 * Registers the join parameters' three fields with the reflection system, without property flags,
 * so they are not exposed to Blueprints.
 */
#include "SessionJoinParams.h"

#include "GameFramework/PlayerController.h"
#include "OnlineIntegrationTypes.h"
#include "SessionInformation.h"

IMPLEMENT_USTRUCT(FSessionJoinParams, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("Player", &FSessionJoinParams::Player, CPF_None);
	Builder.Property("OnlineSession", &FSessionJoinParams::OnlineSession, CPF_None);
	Builder.Property("RawAddress", &FSessionJoinParams::RawAddress, CPF_None);
}
