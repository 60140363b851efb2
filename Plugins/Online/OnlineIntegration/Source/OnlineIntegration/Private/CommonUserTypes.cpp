/*
 * Describes the module's login parameters, login type enum and online stat and activity structs to
 * the reflection system. Each struct body hands the builder pairs of a property name and a member
 * pointer, and names its base where it has one. The stat and activity structs reach FTableRowBase
 * directly or through FOnlineStatDataBase, while the login parameters and FAggregatedOnlineStat
 * declare no base.
 */
#include "CommonUserTypes.h"

#include "OnlineIntegrationTypes.h"

// No property flags are passed here, unlike in the structs below, so these fields get whatever the
// builder uses by default.
IMPLEMENT_USTRUCT(FCommonUserInitializeParams, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("LocalPlayerIndex", &FCommonUserInitializeParams::LocalPlayerIndex);
	Builder.Property("ControllerId", &FCommonUserInitializeParams::ControllerId);
	Builder.Property("PrimaryInputDevice", &FCommonUserInitializeParams::PrimaryInputDevice);
	Builder.Property("PlatformUser", &FCommonUserInitializeParams::PlatformUser);
	Builder.Property("bCanCreateNewLocalPlayer", &FCommonUserInitializeParams::bCanCreateNewLocalPlayer);
	Builder.Property("bCanUseGuestLogin", &FCommonUserInitializeParams::bCanUseGuestLogin);
}

// The names and numbers are written out by hand, so a change to the enum's declaration must be
// repeated here or the two drift apart.
IMPLEMENT_UENUM(ECommonUserLoginType, ONLINEINTEGRATION_PACKAGE, {"None", 0}, {"Auto", 1}, {"PersistentAuth", 2}, {"AccountPortal", 3})

IMPLEMENT_USTRUCT(FOnlineStatDataBase, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Base<FTableRowBase>();
	Builder.Property("StatId", &FOnlineStatDataBase::StatId, CPF_BlueprintReadWrite);
}

// StatId is not listed because it comes in through the base, which in turn brings in
// FTableRowBase.
IMPLEMENT_USTRUCT(FOnlineStatData, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Base<FOnlineStatDataBase>();
	Builder.Property("GameplayEvent", &FOnlineStatData::GameplayEvent, CPF_BlueprintReadWrite);
}

IMPLEMENT_USTRUCT(FOnlineStatDataAggregated, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Base<FOnlineStatDataBase>();
	Builder.Property("AggregatedStatList", &FOnlineStatDataAggregated::AggregatedStatList, CPF_BlueprintReadWrite);
}

IMPLEMENT_USTRUCT(FOnlineActivityData, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Base<FTableRowBase>();
	Builder.Property("ActivityId", &FOnlineActivityData::ActivityId, CPF_BlueprintReadWrite);
	Builder.Property("ActivityToEndAfterThis", &FOnlineActivityData::ActivityToEndAfterThis, CPF_BlueprintReadWrite);
	Builder.Property("ActivityToStartAfterThis", &FOnlineActivityData::ActivityToStartAfterThis, CPF_BlueprintReadWrite);
}

IMPLEMENT_USTRUCT(FOnlineActivityDataRow, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Base<FTableRowBase>();
	Builder.Property("GameplayEvent", &FOnlineActivityDataRow::GameplayEvent, CPF_BlueprintReadWrite);
	Builder.Property("Data", &FOnlineActivityDataRow::Data, CPF_BlueprintReadWrite);
}

IMPLEMENT_USTRUCT(FOnlineStatToActivityRow, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Base<FTableRowBase>();
	Builder.Property("StatTag", &FOnlineStatToActivityRow::StatTag, CPF_BlueprintReadWrite);
	Builder.Property("ActivityTag", &FOnlineStatToActivityRow::ActivityTag, CPF_BlueprintReadWrite);
}

// The fields are readable but not writable from Blueprint, unlike those of the row structs above.
IMPLEMENT_USTRUCT(FAggregatedOnlineStat, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("StatId", &FAggregatedOnlineStat::StatId, CPF_BlueprintReadOnly);
	Builder.Property("AggregatedStats", &FAggregatedOnlineStat::AggregatedStats, CPF_BlueprintReadOnly);
}
