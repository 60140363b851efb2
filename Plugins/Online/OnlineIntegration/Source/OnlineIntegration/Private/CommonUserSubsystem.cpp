#include "CommonUserSubsystem.h"

#include "ChimewellSubsystem.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UCommonUserSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

void UCommonUserSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Collection.InitializeDependency(UOnlineIntegrationSubsystem::StaticClass());
	Collection.InitializeDependency(UChimewellSubsystem::StaticClass());
}
