#include "CommonUserTypes.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_USTRUCT(FCommonUserInitializeParams, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("LocalPlayerIndex", &FCommonUserInitializeParams::LocalPlayerIndex);
	Builder.Property("ControllerId", &FCommonUserInitializeParams::ControllerId);
	Builder.Property("PrimaryInputDevice", &FCommonUserInitializeParams::PrimaryInputDevice);
	Builder.Property("PlatformUser", &FCommonUserInitializeParams::PlatformUser);
	Builder.Property("bCanCreateNewLocalPlayer", &FCommonUserInitializeParams::bCanCreateNewLocalPlayer);
	Builder.Property("bCanUseGuestLogin", &FCommonUserInitializeParams::bCanUseGuestLogin);
}

IMPLEMENT_UENUM(ECommonUserLoginType, ONLINEINTEGRATION_PACKAGE, {"None", 0}, {"Auto", 1}, {"PersistentAuth", 2}, {"AccountPortal", 3})

IMPLEMENT_USTRUCT(FOnlineActivityData, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Base<FTableRowBase>();
	Builder.Property("ActivityId", &FOnlineActivityData::ActivityId);
	Builder.Property("ActivityToEndAfterThis", &FOnlineActivityData::ActivityToEndAfterThis);
	Builder.Property("ActivityToStartAfterThis", &FOnlineActivityData::ActivityToStartAfterThis);
}

IMPLEMENT_USTRUCT(FAggregatedOnlineStat, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("StatId", &FAggregatedOnlineStat::StatId, CPF_BlueprintReadOnly);
	Builder.Property("AggregatedStats", &FAggregatedOnlineStat::AggregatedStats, CPF_BlueprintReadOnly);
}
