#pragma once

#include "CoreUObject.h"
#include "Engine/DataTable.h"
#include "GameplayTagContainer.h"
#include "GenericPlatform/InputDeviceId.h"
#include "GenericPlatform/PlatformUserId.h"

// How a local user signs in; declared for the game, the module does not use it.
enum class ECommonUserLoginType : uint8
{
	None = 0,
	Auto = 1,
	PersistentAuth = 2,
	AccountPortal = 3
};

// What TryToInitializeUser is asked to set up.
struct FCommonUserInitializeParams
{
	DECLARE_USTRUCT(FCommonUserInitializeParams)

	int32 LocalPlayerIndex = 0;
	// A legacy controller id; -1 for none. Fills a device or platform user that is left none.
	int32 ControllerId = -1;
	FInputDeviceId PrimaryInputDevice;
	FPlatformUserId PlatformUser;
	// Allows an index at or past the game instance's number of local players.
	bool bCanCreateNewLocalPlayer = false;
	// Refused for local player 0.
	bool bCanUseGuestLogin = false;
};

DECLARE_DELEGATE(FOnlineCrossplayConfirmationCallback);

// The question "join a cross-platform session?" handed to the game with the local user. The
// game answers with Confirm or Deny, as often as it likes; the callbacks stay set. Its outer is
// the user subsystem; only the listeners of the question keep it alive.
class UOnlineCrossplayConfirmationQuery : public UObject
{
	DECLARE_UCLASS(UOnlineCrossplayConfirmationQuery, UObject)
public:
	// Run the confirm or the deny callback; nothing when it is unbound.
	void Confirm();
	void Deny();

	void SetCallbacks(FOnlineCrossplayConfirmationCallback&& InConfirm, FOnlineCrossplayConfirmationCallback&& InDeny);

private:
	FOnlineCrossplayConfirmationCallback ConfirmCallback;
	FOnlineCrossplayConfirmationCallback DenyCallback;
};

// Rows of the data tables the game registers with the user subsystem -------------------------

// A stat's id on the online services.
struct FOnlineStatDataBase : public FTableRowBase
{
	DECLARE_USTRUCT(FOnlineStatDataBase)

	FString StatId;
};

// A stat fed by one gameplay event: the event's integer payload is sent as the stat's update.
struct FOnlineStatData : public FOnlineStatDataBase
{
	DECLARE_USTRUCT(FOnlineStatData)

	FGameplayTag GameplayEvent;
};

// A stat counting how many of the listed stats are positive. The tags are the gameplay events
// of those stats, so their table must be registered first.
struct FOnlineStatDataAggregated : public FOnlineStatDataBase
{
	DECLARE_USTRUCT(FOnlineStatDataAggregated)

	TArray<FGameplayTag> AggregatedStatList;
};

// An activity started or ended by a gameplay event.
struct FOnlineActivityData : public FTableRowBase
{
	DECLARE_USTRUCT(FOnlineActivityData)

	FString ActivityId;
	FGameplayTag ActivityToEndAfterThis;
	FGameplayTag ActivityToStartAfterThis;
};

struct FOnlineActivityDataRow : public FTableRowBase
{
	DECLARE_USTRUCT(FOnlineActivityDataRow)

	FGameplayTag GameplayEvent;
	FOnlineActivityData Data;
};

struct FOnlineStatToActivityRow : public FTableRowBase
{
	DECLARE_USTRUCT(FOnlineStatToActivityRow)

	FGameplayTag StatTag;
	FGameplayTag ActivityTag;
};

// A stat whose value is computed from other stats.
struct FAggregatedOnlineStat
{
	DECLARE_USTRUCT(FAggregatedOnlineStat)

	FString StatId;
	// Ids of the stats it counts.
	TArray<FString> AggregatedStats;
};
