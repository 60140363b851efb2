#include "CommonSessionSubsystem.h"

#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UCommonSessionSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

void UCommonSessionSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Collection.InitializeDependency(UOnlineIntegrationSubsystem::StaticClass());
}

void UCommonSessionSubsystem::SetPendingJoinRequest(const UE::Online::FUISessionJoinRequested& JoinRequest)
{
	PendingJoinRequest = JoinRequest;
}
