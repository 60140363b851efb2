/*
 * Two constructors do the wiring: the game mode picks the controller class, and the controller
 * creates its component under the name that net traces print.
 */
#include "DemoGameMode.h"

#include "OnlineIntegrationControllerComponent.h"

IMPLEMENT_UCLASS(ADemoPlayerController, "/Script/OnlineIntegrationDemo", CLASS_None)
{
}

ADemoPlayerController::ADemoPlayerController()
{
	CreateDefaultSubobject<UOnlineIntegrationControllerComponent>(FName("OnlineIntegration"));
}

IMPLEMENT_UCLASS(ADemoGameMode, "/Script/OnlineIntegrationDemo", CLASS_None)
{
}

ADemoGameMode::ADemoGameMode()
{
	PlayerControllerClass = ADemoPlayerController::StaticClass();
}
