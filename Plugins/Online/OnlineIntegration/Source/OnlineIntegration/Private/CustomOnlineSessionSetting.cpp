/*
 * Registers a struct whose one property Blueprints can read and write.
 */
#include "CustomOnlineSessionSetting.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_USTRUCT(FCustomOnlineSessionSetting, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("Name", &FCustomOnlineSessionSetting::Name, CPF_BlueprintVisible);
}
