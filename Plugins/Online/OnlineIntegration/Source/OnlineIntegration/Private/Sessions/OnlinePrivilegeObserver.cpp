#include "OnlinePrivilegeObserver.h"

#include "LocalUserInfo.h"
#include "OnlineIntegrationTypes.h"
#include "SessionDefinition.h"

IMPLEMENT_UCLASS(UOnlinePrivilegeObserver, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("UserInfo", &UOnlinePrivilegeObserver::UserInfo, CPF_BlueprintReadOnly);
}

void UOnlinePrivilegeObserver::Initialize(ULocalUserInfo* InUserInfo, USessionDefinition* InSessionDefinition)
{
	UserInfo = InUserInfo;
	SessionDefinition = InSessionDefinition;
}

ULocalUserInfo* UOnlinePrivilegeObserver::GetUserInfo() const
{
	return UserInfo.Get();
}
