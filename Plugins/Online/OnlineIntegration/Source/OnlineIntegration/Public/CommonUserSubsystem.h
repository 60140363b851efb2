#pragma once

#include "Async/Future.h"
#include "CommonUserTypes.h"
#include "Engine/GameViewportClient.h"
#include "GameplayTagContainer.h"
#include "GenericPlatform/InputDeviceId.h"
#include "GenericPlatform/PlatformUserId.h"
#include "InputCoreTypes.h"
#include "InputKeyEventArgs.h"
#include "KnownOnlineUserIndex.h"
#include "Misc/Optional.h"
#include "Online/OnlineServices.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationTypes.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "UObject/ScriptInterface.h"

struct FGameplayEvent;
class IOnlineUserRegistryExtension;
class ULocalPlayer;
class ULocalUserInfo;
class UOnlineIntegrationBackend;
class UOnlineIntegrationSubsystem;
class UOnlineUserBackendLink;
class UOnlineUserInfo;
class UDataTable;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnLocalUserFailedSessionJoin, ULocalUserInfo*, UserInfo, EUserJoinSessionFailureReason, Reason);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnLocalUserQueriesJoinCrossplay, ULocalUserInfo*, UserInfo, UOnlineCrossplayConfirmationQuery*, ConfirmationQuerySender);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnEOSLoginProcessUpdated, bool, hasStarted);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnOnlineTelemetryUpdated, EOnlineSessionFeatureType, sessionFeatureType);
// Bindable by Blueprints (BindUFunction) as well as natively.
DECLARE_DELEGATE_OneParam(FOnLocalUserInfoCreated, ULocalUserInfo*);
DECLARE_DELEGATE_OneParam(FOnLocalUserInfoCreatedNative, ULocalUserInfo*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnLocalUserInfoCreatedEvent, ULocalUserInfo*);

// The game-instance subsystem that owns the local users: one ULocalUserInfo per local player
// index, mapped to a platform user and an input device. It also binds every backend's online
// events, runs the queue of authentication sequences one at a time, and keeps the registry of
// every online user and backend link the game meets.
class UCommonUserSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UCommonUserSubsystem, UGameInstanceSubsystem)
public:
	// Events for the game --------------------------------------------------------------------

	FOnLocalUserFailedSessionJoin OnLocalUserFailedSessionJoin;
	FOnLocalUserQueriesJoinCrossplay OnLocalUserQueriesJoinCrossplay;
	// True when ExecutePendingAuthenticationSequence starts the pending sequence, false whenever
	// a sequence the queue runs finishes.
	FOnEOSLoginProcessUpdated mOnEOSLoginProcessUpdated;
	FOnOnlineTelemetryUpdated mOnOnlineTelemetryUpdated;

	// Start-up and shut-down -----------------------------------------------------------------

	void Initialize(FSubsystemCollectionBase& Collection) override;
	// Unbinds the input-device mapper and forgets the local users; nobody is logged out.
	void Deinitialize() override;

	// Local users ----------------------------------------------------------------------------

	// A value of 0 or less is ignored; otherwise also the game viewport's limit of local players.
	virtual void SetMaxLocalPlayers(int32 InMaxLocalPLayers);
	int32 GetMaxLocalPlayers() const { return MaxLocalPlayers; }
	// 1 without a game instance.
	int32 GetNumLocalPlayers() const;
	// The local user of the index, created when there is none; null (with an Error line) when the
	// index, the device or the guest flag is refused. Creates no local player.
	virtual ULocalUserInfo* TryToInitializeUser(FCommonUserInitializeParams Params);
	// Turns the viewport's login-key interception on while either array is non-empty.
	virtual void ListenForLoginKeyInput(TArray<FKey> AnyUserKeys, TArray<FKey> NewUserKeys, FCommonUserInitializeParams Params);
	// False when there is no such user, or for player 0 with bDestroyPlayer. Keeps the user.
	virtual bool TryToLogOutUser(int32 LocalPlayerIndex, bool bDestroyPlayer = false);

	// Runs the delegate with the user of that index, at once when it exists, else when it is made.
	void WhenLocalUserInfoIsCreated(FOnLocalUserInfoCreated Delegate, int32 PlayerIndex);
	void WhenLocalUserInfoIsCreated_Native(FOnLocalUserInfoCreatedNative Delegate, int32 PlayerIndex);
	// Fires for every local user created.
	FDelegateHandle AddOnLocalUserInfoCreatedDelegate(FOnLocalUserInfoCreatedNative Delegate);
	// An invalid handle does nothing.
	void RemoveOnLocalUserInfoCreatedDelegate(FDelegateHandle Handle);

	// Platform-user mapping ------------------------------------------------------------------

	virtual bool IsRealPlatformUserIndex(int32 PlatformUserIndex) const;
	// False for none; with "Platform.Trait.SingleOnlineUser", true only for the primary user.
	virtual bool IsRealPlatformUser(FPlatformUserId PlatformUser) const;
	virtual FPlatformUserId GetPlatformUserIdForIndex(int32 PlatformUserIndex) const;
	virtual int32 GetPlatformUserIndexForId(FPlatformUserId PlatformUser) const;
	virtual FPlatformUserId GetPlatformUserIdForInputDevice(FInputDeviceId InputDevice) const;
	virtual FInputDeviceId GetPrimaryInputDeviceForPlatformUser(FPlatformUserId PlatformUser) const;
	// Always false.
	virtual bool ShouldWaitForStartInput() const;
	// What the privilege allows ("play online" ...), in the namespace "CommonUser"; an empty text
	// for Invalid_Count and unknown values. Offered to the game.
	virtual FText GetPrivilegeDescription(ECommonUserPrivilege Privilege) const;
	// Why a privilege is or is not available, in the namespace "CommonUser"; an empty text for
	// unknown values. The privilege observers describe their failed checks with it.
	virtual FText GetPrivilegeResultDescription(ECommonUserPrivilegeResult Result) const;

	// Privileges share their numbers with the services' up to CanUseCrossPlay; anything beyond
	// becomes Invalid_Count, or the services' CanPlay the other way round.
	static ECommonUserPrivilege ConvertOnlineServicesPrivilege(UE::Online::EUserPrivileges Privilege);
	static UE::Online::EUserPrivileges ConvertOnlineServicesPrivilege(ECommonUserPrivilege Privilege);
	// The result for the services' failure flags, the first matching reason winning: no flags is
	// Available; then not logged in, outdated, age, account type, no network, account use, and
	// PlatformFailure for anything else. The privilege does not change the answer.
	static ECommonUserPrivilegeResult ConvertOnlineServicesPrivilegeResult(UE::Online::EUserPrivileges Privilege, UE::Online::EPrivilegeResults Results);

	// Look-ups: null when nothing matches --------------------------------------------------

	ULocalUserInfo* GetUserInfoForLocalPlayerIndex(int32 LocalPlayerIndex) const;
	ULocalUserInfo* GetUserInfoForPlatformUser(FPlatformUserId PlatformUser) const;
	ULocalUserInfo* GetUserInfoForLocalPlayer(ULocalPlayer* LocalPlayer) const;
	ULocalUserInfo* GetUserInfoForInputDevice(FInputDeviceId InputDevice) const;
	ULocalUserInfo* GetUserInfoForControllerId(int32 ControllerId) const;
	// The local user whose link on the id's backend holds exactly this account.
	ULocalUserInfo* GetUserInfoForAccountId(const UE::Online::FAccountId& AccountId) const;
	// "INVALID_ACCOUNTID" for a null link.
	FString GetAccountIdStringForUserBackend(const UOnlineUserBackendLink* BackendLink) const;
	UOnlineIntegrationSubsystem* GetOnlineIntegration() const;
	// "None" for no user.
	static FString PlatformUserIdToString(FPlatformUserId PlatformUser);

	// Events for the game ----------------------------------------------------------------

	void NotifyUserJoinFailure(ULocalUserInfo* User, EUserJoinSessionFailureReason Reason);
	// Broadcasts a new question; its answer runs one of the callbacks.
	void QueryUserTryJoinCrossplay(ULocalUserInfo* User, FOnlineCrossplayConfirmationCallback&& OnConfirm, FOnlineCrossplayConfirmationCallback&& OnDeny);

	// Online-user registry --------------------------------------------------------------------

	// The registry's link of the account, created (and announced to the extensions) on first use;
	// null when no backend serves the id's services type.
	UOnlineUserBackendLink* GetOrCreateBackendLink(const UE::Online::FAccountId& AccountId);
	UOnlineUserBackendLink* FindBackendLink(const UE::Online::FAccountId& AccountId) const;
	// Maps the link's account to the link (a later one for the account replaces it).
	void RegisterAccountIdToBackendLinkMapping(UOnlineUserBackendLink* BackendLink);
	// The online user of the account: at once when the registry knows it or no extension
	// answers; otherwise when the answering extension's future completes. Null for an account
	// no backend serves.
	TFuture<UOnlineUserInfo*> ResolveOnlineUser(ULocalUserInfo* LocalUser, const UE::Online::FAccountId& AccountId);
	TFuture<UOnlineUserInfo*> ResolveOnlineUser(ULocalUserInfo* LocalUser, UOnlineUserBackendLink* BackendLink);
	UOnlineUserInfo* GetOnlineUser(const UE::Online::FAccountId& AccountId) const;
	UOnlineUserInfo* CreateOnlineUserForLink(UOnlineUserBackendLink* BackendLink);
	// Each extension once, in registration order.
	void RegisterExtension(TScriptInterface<IOnlineUserRegistryExtension> Extension);
	// Puts both links under the online user of the first (else of the second). Refused with an
	// Error when neither has one.
	void RegisterBackendLinkConnection(UOnlineUserBackendLink* Link1, UOnlineUserBackendLink* Link2);
	// Fills the link's nickname, display-picture URL and avatar as the local user sees them. True
	// when the user info was read; false at once when the account's query is already running or
	// the backend has no user-info interface.
	TFuture<bool> QueryUserInfo(ULocalUserInfo* LocalUser, UOnlineUserBackendLink* BackendLink);
	// The friend lists' generation: presence answers of queries started before the last forced
	// refresh are dropped.
	uint8 GetForcedFriendsRefreshCount() const { return ForcedFriendsRefreshCount; }
	// Per local user: without "online.ForceFriendSessionRefreshOnAllBackends", looks up again
	// the game session of every friend on each backend that can find friends' sessions; with it,
	// forgets the session links and every other player's registry links and builds the friend
	// lists anew.
	void RefreshFriends();
	// There is no legacy online subsystem: always an invalid id.
	UE::Online::FAccountId ConvertAccountIdToNetId(const UE::Online::FAccountId& AccountId) const;

	// Authentication queue --------------------------------------------------------------------

	// Made with this subsystem as outer and SequenceName as name (its configuration section);
	// neither started nor queued.
	UOnlineAsyncOperation* CreateAuthenticationSequence(FPlatformUserId PlatformUserId, FName SequenceName, bool bSuppressErrors);
	// Starts the sequence when none is pending, else queues it. A sequence already pending or
	// queued is refused with a Warning.
	void EnqueueAuthenticationSequence(UOnlineAsyncOperation* InAsyncOp);
	bool IsProcessingAuthenticationSequences() const;
	// Makes the sequence pending without starting it (the same refusals as the enqueue).
	void SetPendingAuthenticationSequence(UOnlineAsyncOperation* InAsyncOp);
	// Broadcasts true and starts the pending sequence; nothing without one.
	void ExecutePendingAuthenticationSequence();
	// Forgets the pending sequence without cancelling it; its later finish changes nothing.
	void CancelPendingAuthenticationSequence();
	// Empties the queue, cancels the pending sequence and clears every local user's sequence.
	void ResetAuthenticationQueue_Unsafe();
	UOnlineAsyncOperation* GetPendingAuthenticationSequence() const { return PendingAuthenticationSequence.Get(); }
	int32 NumQueuedAuthenticationSequences() const { return AuthenticationSequenceQueue.Num(); }

	// Backend events ----------------------------------------------------------------------------

	// The account info of the platform user on those services; null on an error.
	static TSharedPtr<const UE::Online::FAccountInfo> GetOnlineServiceAccountInfo(const TSharedPtr<UE::Online::IAuth>& AuthInterface, FPlatformUserId PlatformUser);

	// Statistics from gameplay events ------------------------------------------------------------

	// Maps each row's gameplay event to its stat id (a table of FOnlineStatData), or adds each row
	// as an aggregated stat (a table of FOnlineStatDataAggregated, registered after the stats it
	// counts: a listed event without a stat id logs an Error and is left out). A null table does
	// nothing.
	void RegisterStats(UDataTable* Table);
	// Stores the activity rows for the game; the module reads none of them. Nothing unless both
	// tables are set.
	void RegisterActivities(UDataTable* ActivityTable, UDataTable* StatToActivityTable);
	// Off: gameplay events update no stats (aggregated stats still follow stats updates).
	void SetAchievementsEnabled(bool bEnabled) { bAchievementsDisabled = !bEnabled; }
	bool AreAchievementsEnabled() const { return !bAchievementsDisabled; }
	// Recomputes every aggregated stat of the account on the backend; not awaited.
	void UpdateAllAggregatedStats(UE::Online::FAccountId Account, UOnlineIntegrationBackend* Backend);
	// Queries the stats the entry counts and raises the aggregated stat by the number of them that
	// are positive beyond its stored value; it never lowers it. Nothing without a stats interface.
	void UpdateAggregatedStat(FAggregatedOnlineStat& Entry, UE::Online::FAccountId Account, UOnlineIntegrationBackend* Backend);
	const TArray<FAggregatedOnlineStat>& GetAggregatedOnlineStats() const { return AggregatedOnlineStats; }
	// Empty when the event feeds no stat.
	FString GetStatIdForGameplayEvent(const FGameplayTag& EventTag) const;
	const TMap<FGameplayTag, FOnlineActivityData>& GetActivityDataByEventTag() const { return ActivityDataByEventTag; }
	const TMap<FGameplayTag, FGameplayTag>& GetActivityTagByStatTag() const { return ActivityTagByStatTag; }

protected:
	// Creates the user of the index with one link per backend and its privilege observers; null
	// when the index already has a user.
	virtual ULocalUserInfo* CreateLocalUserInfo(int32 LocalPlayerIndex);
	// Binds every backend's events, then reads each backend's connection status.
	virtual void BindDelegates();
	void BindDelegates(UOnlineIntegrationBackend* Backend);
	void CacheConnectionStatus(UOnlineIntegrationBackend* Backend);
	// A hook for subclasses; does nothing.
	virtual void LogOutLocalUser(FPlatformUserId PlatformUser);
	virtual void HandleAuthLoginStatusChanged(const UE::Online::FAuthLoginStatusChanged& EventParams, UOnlineIntegrationBackend* Backend);
	virtual void HandleNetworkConnectionStatusChanged(const UE::Online::FConnectionStatusChanged& EventParams, UOnlineIntegrationBackend* Backend);
	virtual void HandlePresenceUpdated(const UE::Online::FPresenceUpdated& EventParams, UOnlineIntegrationBackend* Backend);
	virtual void HandleUISessionJoinRequested(const UE::Online::FUISessionJoinRequested& EventParams, UOnlineIntegrationBackend* Backend);
	// Recomputes the aggregated stats that count one of the stats updated for a local user.
	virtual void HandleStatsUpdated(const UE::Online::FStatsUpdated& EventParams, UOnlineIntegrationBackend* Backend);
	virtual void HandleInputDeviceConnectionChanged(EInputDeviceConnectionState NewConnectionState, FPlatformUserId PlatformUserId, FInputDeviceId InputDeviceId);
	// The viewport's key override while login keys are listened for.
	virtual bool OverrideInputKeyForLogin(FInputKeyEventArgs& EventArgs);

	// Sends the integer payload of an event that feeds a stat as an update of that stat, for the
	// local user of the last local player controller among the event's objects, on every backend
	// where the user has an account.
	void OnGameplayEventTriggered(const FGameplayEvent& GameplayEvent);
	// Bound to every sequence the queue starts.
	void AuthenticationSequenceFinished(UOnlineAsyncOperation* InAsyncOp);

	// Statistics.
	TMap<FGameplayTag, FString> StatIdByEventTag;
	TMap<FGameplayTag, FOnlineActivityData> ActivityDataByEventTag;
	TMap<FGameplayTag, FGameplayTag> ActivityTagByStatTag;
	TArray<FAggregatedOnlineStat> AggregatedOnlineStats;

	// Login keys.
	FOverrideInputKeyHandler SavedInputKeyOverride;
	TArray<FKey> AnyUserLoginKeys;
	TArray<FKey> NewUserLoginKeys;
	FCommonUserInitializeParams LoginKeyParams;

	int32 MaxLocalPlayers = 0;
	bool bIsDedicatedServerInstance = false;

	TMap<int32, TObjectPtr<ULocalUserInfo>> LocalUserInfos;

	// Authentication queue: first in, first out.
	TArray<TObjectPtr<UOnlineAsyncOperation>> AuthenticationSequenceQueue;
	// The sequence that runs, or is set to run next.
	TObjectPtr<UOnlineAsyncOperation> PendingAuthenticationSequence;

	// Online-user registry: nothing is removed from the sets and the first two maps.
	TSet<TObjectPtr<UOnlineUserBackendLink>> UserBackendLinks;
	TSet<TObjectPtr<UOnlineUserInfo>> OnlineUsers;
	TArray<TScriptInterface<IOnlineUserRegistryExtension>> RegistryExtensions;
	TMap<UE::Online::FAccountId, UOnlineUserBackendLink*> BackendLinksByAccountId;
	TMap<UOnlineUserBackendLink*, UOnlineUserInfo*> OnlineUsersByBackendLink;
	// Known accounts with their registered link and its user, as the two maps above have them.
	FKnownOnlineUserIndex KnownOnlineUsers;
	// Callers waiting while an extension resolves the account.
	TMap<UE::Online::FAccountId, TArray<TPromise<UOnlineUserInfo*>>> PendingOnlineUserResolves;
	// Accounts whose user-info query runs.
	TMap<UE::Online::FAccountId, TSharedPtr<TPromise<bool>>> PendingUserInfoQueries;
	// The avatar and info parts of running user-info queries that the services have not answered
	// yet, so that the shutdown can answer them: calls still running then are dropped unanswered.
	TMap<const TPromise<bool>*, TSharedPtr<TPromise<bool>>> UnansweredUserInfoParts;
	// The local users' backend privilege queries that the services have not answered yet; the
	// shutdown answers them PlatformFailure, as the services drop the calls still running then.
	TMap<const TPromise<ECommonUserPrivilegeResult>*, TSharedPtr<TPromise<ECommonUserPrivilegeResult>>> UnansweredPrivilegeQueries;

	TMap<int32, FOnLocalUserInfoCreatedEvent> PendingLocalUserInfoCreatedDelegates;
	FOnLocalUserInfoCreatedEvent OnLocalUserInfoCreatedEvent;

	// One per subscription made to a backend's events; the subscriptions end with the subsystem.
	TArray<UE::Online::FOnlineEventDelegateHandle> BackendEventHandles;

	// Event-driven stat updates are off.
	bool bAchievementsDisabled = false;
	// Generation of the friend lists, raised by each forced refresh (wraps).
	uint8 ForcedFriendsRefreshCount = 0;

	mutable TWeakObjectPtr<UOnlineIntegrationSubsystem> CachedOnlineIntegration;

private:
	// Registers its backend privilege queries in UnansweredPrivilegeQueries.
	friend class ULocalUserInfo;

	// The valid online user the registry maps the link to; null when there is none.
	UOnlineUserInfo* FindMappedOnlineUser(UOnlineUserBackendLink* RegisteredLink) const;
	// Forgets the known accounts before the link is mapped to another user.
	void ForgetKnownOnlineUsersOf(UOnlineUserBackendLink* Link);
	void StartAuthenticationSequence(UOnlineAsyncOperation* Sequence);
	// Why a sequence may not be enqueued or made pending; null when it may.
	const char* GetAuthenticationSequenceRefusal(UOnlineAsyncOperation* InAsyncOp) const;
	// Fulfils every caller waiting for the account's resolve.
	void OnExtensionResolved(const UE::Online::FAccountId& AccountId, UOnlineUserInfo* OnlineUser);
	// One part of a user-info query answered; the subsystem is null once it is gone.
	static void AnswerUserInfoPart(UCommonUserSubsystem* Subsystem, const TSharedPtr<TPromise<bool>>& Part, bool bSucceeded);
};
