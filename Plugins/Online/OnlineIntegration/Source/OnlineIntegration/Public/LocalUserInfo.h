#pragma once

#include "Async/Future.h"
#include "GenericPlatform/InputDeviceId.h"
#include "GenericPlatform/PlatformUserId.h"
#include "MVVMViewModelBase.h"
#include "Misc/ProcessContext.h"
#include "NativeGameplayTags.h"
#include "Online/OnlineServices.h"
#include "OnlineIntegrationTypes.h"

class UCommonUserSubsystem;
class ULocalUserInfo;
class UOnlineAuthenticationSequence;
class UOnlineFriend;
class UOnlineIntegrationBackend;
class UOnlinePrivilegeObserver;
class UOnlineUserBackendLink;
class UOnlineUserInfo;
class USessionDefinition;
class USessionInformation;

// A friend's relationship on one backend; the values are the online services' own.
enum class EOnlineRelationship : uint8;

// The answer of a Blueprint privilege check.
enum class EPrivilegeCheckResult : uint8
{
	PCR_NoPrivilege = 0,
	PCR_InvalidResult = 1,
	PCR_HasPrivilege = 2
};

DECLARE_MULTICAST_DELEGATE(FOnQueryBlockedAllCompleted);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnLocalUserFriendChanged, UOnlineFriend*);
DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnLocalUserLoginStateChange, ULocalUserInfo*, const TSharedRef<UE::Online::FAccountInfo>&, UOnlineIntegrationBackend*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnLocalUserFriendListEvent, ULocalUserInfo*);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FOnOnlineFriendRelationshipChanged, UOnlineFriend*, Friend, EOnlineRelationship, OldRelationship, UOnlineIntegrationBackend*, Backend);
DECLARE_DELEGATE_OneParam(FOnLocalUserPrivilegeRetrieved, UE::Online::EPrivilegeResults);

// A session definition and the privilege observer that watches it for one local user.
struct FTrackedSessionDefinition
{
	DECLARE_USTRUCT(FTrackedSessionDefinition)

	TObjectPtr<USessionDefinition> SessionDefinition;
	TObjectPtr<UOnlinePrivilegeObserver> PrivilegeObserver;
};

// One backend account of a local user as the game keeps it (the three texts are saved with save
// games, so the account-id text is a stored format).
struct FLocalUserNetIdBundle
{
	DECLARE_USTRUCT(FLocalUserNetIdBundle)

	// AccountIdToHexString of the link's account.
	FString AssociatedAccountIdString;
	FString DisplayName;
	// The backend's ServiceProviderName.
	FString BackendName;

	// The services type as one byte, then the id's replication bytes, in upper-case hex
	// ("010AFF"). Empty for an id without replication data in this process.
	static FString AccountIdToHexString(const UE::Online::FAccountId& AccountId);
	// Reads either case. "INVALID", empty text, an odd number of digits, a non-hex digit, a byte
	// naming no services type, or bytes naming no account of those services give an invalid id.
	static UE::Online::FAccountId HexStringToAccountId(const FString& HexString);
};

// Native tags of the local-user model, registered when the module loads.
struct FLocalUserInfoTags
{
	// "UserInfo.IsPendingLoginStateChange": on a link while an authentication step works on it.
	static FNativeGameplayTag IsPendingLoginStateChange;
};

// The model of one local player: its online user with one link per backend, the login status
// on each backend, its game session, the authentication sequence working on it, friends,
// blocked users and privilege caches. Made as ULocalUserInfoPrivate by the user subsystem (its
// outer). The look-ups answer null, zero, empty or NotLoggedIn while the online user is not valid.
class ULocalUserInfo : public UMVVMViewModelBase
{
	DECLARE_UCLASS(ULocalUserInfo, UMVVMViewModelBase)
	UE_MVVM_FIELDS(OnlineUserInfo, PendingAuthenticationSequence, PrimaryBackend, SecondaryBackend, GameSession, Friends)
public:
	ULocalUserInfo();

	UOnlineUserInfo* GetOnlineUserInfo() const { return OnlineUserInfo.Get(); }
	// The online user's link on that backend.
	UOnlineUserBackendLink* GetUserBackend(const UOnlineIntegrationBackend* Backend);
	const UOnlineUserBackendLink* GetUserBackend(const UOnlineIntegrationBackend* Backend) const;
	// A copy of the online user's links.
	TArray<UOnlineUserBackendLink*> GetUserBackends() const;
	// The online user's primary link: its link on the platform backend.
	UOnlineUserBackendLink* GetPlatformBackend();
	const UOnlineUserBackendLink* GetPlatformBackend() const;
	UOnlineUserBackendLink* GetBackendByIndex(int32 Index) const;
	UOnlineUserBackendLink* GetUserBackendByProvider(FName ProviderName) const;
	int32 NumBackends() const;
	UOnlineUserBackendLink* GetUserBackendEpic() const;
	// NotLoggedIn when the user has no valid link on that backend.
	ECommonUserLoginStatus GetLoginStatusForBackend(const UOnlineIntegrationBackend* Backend) const;
	TArray<UOnlineFriend*> GetFriends() const;
	// The outer as the user subsystem; null otherwise.
	UCommonUserSubsystem* GetSubsystem() const;
	FPlatformUserId GetPlatformUserId() const { return PlatformUser; }
	// -1 without a user subsystem.
	int32 GetPlatformUserIndex() const;
	// True when the game session's host is this user (same primary account); false whenever the
	// session, its host or either account is missing.
	bool IsSessionHost() const;
	// One bundle per link that has a nickname, in link order.
	TArray<FLocalUserNetIdBundle> GetUserNetIdBundles() const;

	int32 GetLocalPlayerIndex() const { return LocalPlayerIndex; }
	FInputDeviceId GetPrimaryInputDevice() const { return PrimaryInputDevice; }
	UOnlineAuthenticationSequence* GetPendingAuthenticationSequence() const { return PendingAuthenticationSequence.Get(); }
	USessionInformation* GetGameSession() const { return GameSession.Get(); }
	UOnlineUserBackendLink* GetPrimaryBackend() const { return PrimaryBackend.Get(); }
	UOnlineUserBackendLink* GetSecondaryBackend() const { return SecondaryBackend.Get(); }
	bool IsCrossplayDisabledByTitleFile() const { return bCrossplayDisabledByTitleFile; }
	// The game's "qv.HasCalledRestrictionMessageDialog" as the last invite that reached the
	// crossplay decision read it (false without the variable).
	bool HasCalledRestrictionMessageDialog() const { return bHasCalledRestrictionMessageDialog; }
	// Backends whose friends the next friends query reads.
	const TArray<TObjectPtr<UOnlineIntegrationBackend>>& GetBackendsToQueryFriendsQueue() const { return BackendsToQueryFriendsQueue; }

	// Presence writes: one partial update per logged-in link whose backend has a presence
	// interface; not awaited.
	void SetPresenceValue(const FString& Key, const FString& Value);
	void SetPresenceValues(const TMap<FString, FString>& Values);
	void ClearPresenceProperty(const FString& Key);
	void SetPresenceString(const FString& RichPresence);

	// The platform's friends and invite screens for the primary account; nothing without an
	// external-UI interface. Not awaited.
	void ShowExternalFriendsUI();
	void ShowExternalInviteUI();

	FDelegateHandle AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate Delegate) const;
	// An unset handle does nothing; the handle is not cleared.
	void RemoveLoginStatenChangeDelegate(FDelegateHandle& Handle) const;

	// Friends and blocked users --------------------------------------------------------------
	// Friends come only from the services' relationship updates; the queries below make the
	// services send them. Each query cycle takes backends one at a time from a queue the user
	// owns; a further request starts another chain on the same queue.

	// Queues the backend of each of the online user's links for the friends query (a backend
	// already waiting is not queued twice) and starts a friends chain.
	void QueryFriendsAll();
	// Takes the last backend of the friends queue and queries its friends; the answer takes the
	// next one. Broadcasts OnQueryFriendsAllCompleted when the queue is empty. A backend without
	// a link or a social interface is skipped.
	void QueryFriends();
	// Queues the backend of each link for the blocked-users query and starts a chain from the
	// front; without links OnQueryBlockedAllCompleted is broadcast at once.
	void QueryBlockedAll();
	// Starts the blocked-users query of that backend (and its relationship subscription); its
	// answer takes the next backend from the front of the queue.
	void QueryBlocked(UOnlineIntegrationBackend* Backend);
	// A relationship of one of the services' local accounts changed on that backend.
	void RelationshipUpdated(const UE::Online::FRelationshipUpdated& Event, UOnlineIntegrationBackend* Backend);
	// Ends the relationship subscriptions and empties the friend list; the queues stay.
	void ResetFriends();
	// Whether any bundle names an account one of this user's links has blocked.
	bool HasUserBlocked(TArray<FLocalUserNetIdBundle> Bundles) const;
	// Reads the friend's user info on that backend.
	TFuture<bool> FetchFriendInfoAsync(UOnlineFriend* Friend, UOnlineIntegrationBackend* Backend);
	UOnlineFriend* FindFriendByAccountId(const UE::Online::FAccountId& AccountId) const;

	FDelegateHandle BindOnFriendAddedDelegate(FOnLocalUserFriendChanged::FDelegate Delegate);
	FDelegateHandle BindOnFriendRemovedDelegate(FOnLocalUserFriendChanged::FDelegate Delegate);
	FDelegateHandle AddOnResetFriendlistDelegate(FOnLocalUserFriendListEvent::FDelegate Delegate);
	FDelegateHandle AddOnQueryFriendsAllCompleted(FOnLocalUserFriendListEvent::FDelegate Delegate);
	// An unset handle does nothing.
	void RemoveOnQueryFriendsAllCompleted(FDelegateHandle Handle);
	const TArray<TObjectPtr<UOnlineIntegrationBackend>>& GetBackendsToQueryBlockedUsersQueue() const { return BackendsToQueryBlockedUsersQueue; }
	// Friends this user holds in the root set while their queries run.
	int32 NumRootedFriends() const { return FriendRoots.Num(); }
	// Privileges -----------------------------------------------------------------------------

	// Queries one privilege of the primary account (logged in or not); when the answer arrives it
	// goes into OutResult and to the delegate (0x100, GenericFailure, when the query fails). An
	// answer arriving after this user is gone is dropped, so OutResult must live as long as the
	// user or until the answer. True when a query was started, or when the account belongs to no
	// real services (the delegate then gets NetworkConnectionUnavailable at once and OutResult
	// stays as it was). False without an online user or primary link, and when the services
	// have no privileges interface (the delegate then gets NoFailures at once).
	bool RetrievePrivileges(TOptional<UE::Online::EPrivilegeResults>& OutResult, UE::Online::EUserPrivileges Privilege, FOnLocalUserPrivilegeRetrieved OnRetrieved = FOnLocalUserPrivilegeRetrieved()) const;
	// Refreshes the content, cross-play and text-chat caches; bound to application reactivation.
	void UpdateCrossplayUGCPrivileges();
	// UpdateCrossplayUGCPrivileges, then the online-play cache.
	void UpdatePrivileges();
	// The cached answer of CanPlayOnline, CanCommunicateViaTextOnline, CanUseUserGeneratedContent
	// or CanUseCrossPlay; false, leaving OutResult as it was, before the first answer. Any other
	// privilege is refused with an Error.
	bool GetPrivilegeResult(UE::Online::EPrivilegeResults& OutResult, UE::Online::EUserPrivileges Privilege) const;
	// The privilege on that backend: NetworkConnectionUnavailable at once while the backend is not
	// connected, UserNotLoggedIn at once while this user is not logged in there, Available when
	// the services have no privileges interface, PlatformFailure when the query fails.
	TFuture<ECommonUserPrivilegeResult> FetchPrivilegeResultForBackend(UOnlineIntegrationBackend* Backend, ECommonUserPrivilege Privilege) const;
	// PCR_NoPrivilege exactly when the title file switched cross-play off.
	void UserCanCrossPlay(EPrivilegeCheckResult& privilegeResult) const;
	// These always answer PCR_HasPrivilege.
	void UserCanSeeUGC(EPrivilegeCheckResult& privilegeResult) const;
	void UserHasNoTextCommunicationRestrictions(EPrivilegeCheckResult& privilegeResult) const;
	void UserHasPrivilegeGeneric(UE::Online::EUserPrivileges Privilege, EPrivilegeCheckResult& privilegeResult) const;
	// The observer of the first tracked definition that is this one; null when none is.
	UOnlinePrivilegeObserver* GetPrivilegeObserverForSession(const USessionDefinition* SessionDefinition) const;

	FOnQueryBlockedAllCompleted OnQueryBlockedAllCompleted;
	TArray<TObjectPtr<UOnlineIntegrationBackend>> BackendsToQueryBlockedUsersQueue;

protected:
	// One partial presence update per logged-in link whose backend has a presence interface.
	void SendPresenceUpdate(const UE::Online::FPresenceUpdate& Update) const;

	void BeginDestroy() override;

	// Friend creation and linking, in the order the answers arrive.
	void OnFriendUserResolved(UOnlineUserInfo* OnlineUser, UE::Online::FAccountId RemoteAccountId, EOnlineRelationship Relationship, UOnlineIntegrationBackend* Backend);
	void OnFriendInfoQueried(bool bSucceeded, UOnlineFriend* Friend);
	void OnFriendPresenceQueried(const UE::Online::TOnlineResult<UE::Online::FQueryPresence>& Result, TWeakObjectPtr<UOnlineFriend> Friend, TWeakObjectPtr<UOnlineIntegrationBackend> Backend, uint8 Generation);
	void OnLinkedFriendPresenceQueried(const UE::Online::TOnlineResult<UE::Online::FQueryPresence>& Result, TWeakObjectPtr<UOnlineFriend> Friend, TWeakObjectPtr<UOnlineIntegrationBackend> Backend, uint8 Generation);
	// Starts the presence query of the account on the link's backend; false when it has no
	// presence interface.
	bool StartFriendPresenceQuery(UOnlineUserBackendLink* FriendLink, UOnlineFriend* Friend, bool bLinkedFriend);
	void OnFriendsQueried(const UE::Online::TOnlineResult<UE::Online::FQueryFriends>& Result);
	void OnBlockedUsersQueried(const UE::Online::TOnlineResult<UE::Online::FQueryBlockedUsers>& Result);
	// Takes the next backend from the front of the blocked-users queue, or reports the cycle done.
	void QueryNextBlocked();
	void SubscribeRelationshipUpdates(UOnlineIntegrationBackend* Backend, UE::Online::ISocial& Social);
	// The friend list generation the presence answers must match.
	uint8 GetFriendsGeneration() const;
	// Root-set holds for the friend's running queries, counted so that every end releases one.
	void RootFriend(UOnlineFriend* Friend);
	void UnrootFriend(UOnlineFriend* Friend);

	TObjectPtr<UOnlineUserInfo> OnlineUserInfo;
	TObjectPtr<UOnlineAuthenticationSequence> PendingAuthenticationSequence;
	TObjectPtr<UOnlineUserBackendLink> PrimaryBackend;
	TObjectPtr<UOnlineUserBackendLink> SecondaryBackend;

public:
	// Set by the user subsystem when it creates or re-initializes the user.
	FInputDeviceId PrimaryInputDevice;
	FPlatformUserId PlatformUser;
	int32 LocalPlayerIndex = -1;
	bool bCanBeGuest = false;
	bool bIsGuest = false;

protected:
	TObjectPtr<USessionInformation> GameSession;
	TArray<TObjectPtr<UOnlineFriend>> Friends;

public:
	// One privilege observer per session definition, made with the user.
	TArray<FTrackedSessionDefinition> TrackedSessionDefinitions;

	FOnLocalUserFriendChanged OnFriendAdded;
	FOnLocalUserFriendChanged OnFriendRemoved;
	// Raised last by every login-status report that reaches the user, changed or not.
	mutable FOnLocalUserLoginStateChange OnLoginStateChange;
	FOnLocalUserFriendListEvent OnResetFriendlist;
	FOnLocalUserFriendListEvent OnQueryFriendsAllCompleted;
	FOnOnlineFriendRelationshipChanged OnFriendRelationshipChanged;

protected:
	// One entry per link of every friend; does not keep friends alive.
	TMap<UE::Online::FAccountId, TWeakObjectPtr<UOnlineFriend>> FriendsByAccountId;
	// At most one relationship-updated subscription per backend; dropping a handle unsubscribes.
	TMap<TWeakObjectPtr<UOnlineIntegrationBackend>, UE::Online::FOnlineEventDelegateHandle> RelationshipUpdatedHandles;
	// Backends waiting for the next friends query, taken from the back.
	TArray<TObjectPtr<UOnlineIntegrationBackend>> BackendsToQueryFriendsQueue;
	// Root-set holds this user took for friends whose queries run; released at the latest when
	// the user goes, so a friend whose answers never come is not kept for good.
	TMap<TWeakObjectPtr<UOnlineFriend>, int32> FriendRoots;

	// Privilege caches: the last answer of each, never cleared.
	mutable TOptional<UE::Online::EPrivilegeResults> CanPlayOnlineResult;
	mutable TOptional<UE::Online::EPrivilegeResults> CanCrossPlayResult;
	mutable TOptional<UE::Online::EPrivilegeResults> CanUseUserGeneratedContentResult;
	mutable TOptional<UE::Online::EPrivilegeResults> CanCommunicateViaTextOnlineResult;
	// The title file's "bDisableCrossplay"; the last read that carries the key decides.
	bool bCrossplayDisabledByTitleFile = false;
	bool bHasCalledRestrictionMessageDialog = false;

public:
	// Platform time in seconds of the last UpdateCrossplayUGCPrivileges, per process.
	static inline TProcessGlobal<double> sLastPrivilegeUpdateTime;
};
