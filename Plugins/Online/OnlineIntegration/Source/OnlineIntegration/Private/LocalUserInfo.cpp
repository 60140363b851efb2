/*
 * Keeps what the game knows about one local player: the linked backend accounts, the friend list,
 * blocked users and privileges. Friend queries run one backend after another, and friends arrive
 * as relationship updates, which are resolved to an online user, completed with user info and only
 * then listed. Friends holds the list while FriendsByAccountId finds the same objects by any
 * linked account. Callbacks hold objects weakly, so friends are rooted while a query for them
 * runs, and FriendRoots counts those roots. Privilege answers land in optional members that stay
 * unset until an answer arrives.
 */
#include "LocalUserInfo.h"

#include "CommonUserSubsystem.h"
#include "HAL/PlatformTime.h"
#include "Misc/CoreDelegates.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineFriendPrivate.h"
#include "OnlineIntegrationLog.h"
#include "OnlinePrivilegeObserver.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfoPrivate.h"
#include "SessionDefinition.h"
#include "SessionInformation.h"
#include "SessionMemberInformation.h"

using namespace UE::Online;

IMPLEMENT_UENUM(EPrivilegeCheckResult, ONLINEINTEGRATION_PACKAGE, {"PCR_NoPrivilege", 0}, {"PCR_InvalidResult", 1}, {"PCR_HasPrivilege", 2})

IMPLEMENT_USTRUCT(FTrackedSessionDefinition, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("SessionDefinition", &FTrackedSessionDefinition::SessionDefinition, CPF_BlueprintReadOnly);
	Builder.Property("PrivilegeObserver", &FTrackedSessionDefinition::PrivilegeObserver, CPF_BlueprintReadOnly);
}

IMPLEMENT_USTRUCT(FLocalUserNetIdBundle, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("AssociatedAccountIdString", &FLocalUserNetIdBundle::AssociatedAccountIdString, CPF_BlueprintReadOnly);
	Builder.Property("DisplayName", &FLocalUserNetIdBundle::DisplayName, CPF_BlueprintReadOnly);
	Builder.Property("BackendName", &FLocalUserNetIdBundle::BackendName, CPF_BlueprintReadOnly);
}

FNativeGameplayTag FLocalUserInfoTags::IsPendingLoginStateChange(UE_PLUGIN_NAME, UE_MODULE_NAME, "UserInfo.IsPendingLoginStateChange", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);

IMPLEMENT_UCLASS(ULocalUserInfo, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
	Builder.Property("BackendsToQueryBlockedUsersQueue", &ULocalUserInfo::BackendsToQueryBlockedUsersQueue);
	Builder.Property("OnlineUserInfo", &ULocalUserInfo::OnlineUserInfo, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PendingAuthenticationSequence", &ULocalUserInfo::PendingAuthenticationSequence, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PrimaryBackend", &ULocalUserInfo::PrimaryBackend, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("SecondaryBackend", &ULocalUserInfo::SecondaryBackend, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PrimaryInputDevice", &ULocalUserInfo::PrimaryInputDevice, CPF_BlueprintReadOnly);
	Builder.Property("PlatformUser", &ULocalUserInfo::PlatformUser, CPF_BlueprintReadOnly);
	Builder.Property("LocalPlayerIndex", &ULocalUserInfo::LocalPlayerIndex, CPF_BlueprintReadOnly);
	Builder.Property("bCanBeGuest", &ULocalUserInfo::bCanBeGuest, CPF_BlueprintReadOnly);
	Builder.Property("bIsGuest", &ULocalUserInfo::bIsGuest, CPF_BlueprintReadOnly);
	Builder.Property("GameSession", &ULocalUserInfo::GameSession, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Friends", &ULocalUserInfo::Friends, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("TrackedSessionDefinitions", &ULocalUserInfo::TrackedSessionDefinitions, CPF_BlueprintReadOnly);
	Builder.Property("OnFriendRelationshipChanged", &ULocalUserInfo::OnFriendRelationshipChanged, CPF_BlueprintAssignable);

	// The function has a const and a non-const overload, so the cast is needed to pick one; a bare
	// address would be ambiguous.
	Builder.Function("GetPlatformBackend", static_cast<UOnlineUserBackendLink* (ULocalUserInfo::*)()>(&ULocalUserInfo::GetPlatformBackend), FUNC_BlueprintCallable);
	Builder.Function("GetUserBackendEpic", &ULocalUserInfo::GetUserBackendEpic, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetLoginStatusForBackend", &ULocalUserInfo::GetLoginStatusForBackend, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("IsSessionHost", &ULocalUserInfo::IsSessionHost, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetUserNetIdBundles", &ULocalUserInfo::GetUserNetIdBundles, FUNC_BlueprintCallable);
	Builder.Function("ShowExternalInviteUI", &ULocalUserInfo::ShowExternalInviteUI, FUNC_BlueprintCallable);
	// Must stay registered under this name: the constructor binds it by name to the reactivation
	// delegate.
	Builder.Function("UpdateCrossplayUGCPrivileges", &ULocalUserInfo::UpdateCrossplayUGCPrivileges);
	Builder.Function("UserCanCrossPlay", &ULocalUserInfo::UserCanCrossPlay, FUNC_BlueprintCallable);
	Builder.Function("UserCanSeeUGC", &ULocalUserInfo::UserCanSeeUGC, FUNC_BlueprintCallable);
	Builder.Function("UserHasNoTextCommunicationRestrictions", &ULocalUserInfo::UserHasNoTextCommunicationRestrictions, FUNC_BlueprintCallable);
}

// Account ids as text ------------------------------------------------------------------------

FString FLocalUserNetIdBundle::AccountIdToHexString(const FAccountId& AccountId)
{
	// The registry turns the account id, which is only a handle in this process, into bytes that
	// can be read back later.
	const TArray<uint8> ReplicationData = FOnlineIdRegistryRegistry::Get().ToReplicationData(AccountId);
	if (ReplicationData.IsEmpty())
	{
		// Nothing that names the account: store no id rather than a bare services byte.
		return FString();
	}
	// Layout is one byte for the services type followed by the replication data, all as hex. Type
	// 1 with data AB CD becomes "01ABCD".
	TArray<uint8> Bytes;
	Bytes.Reserve(ReplicationData.Num() + 1);
	Bytes.Add(static_cast<uint8>(AccountId.GetOnlineServicesType()));
	Bytes.Append(ReplicationData);
	return BytesToHex(Bytes.GetData(), Bytes.Num());
}

namespace
{
	// Concrete services an account can belong to: a named type, not None, Platform or Default.
	bool IsAccountServicesType(uint8 Value)
	{
		if (Value >= static_cast<uint8>(EOnlineServices::None))
		{
			return false;
		}
		// A number below None may still belong to no service, and the text of such a value is how
		// it is recognised.
		return FCString::Stricmp(LexToString(static_cast<EOnlineServices>(Value)), "Invalid") != 0;
	}
}

// Reverses AccountIdToHexString. Text that cannot be read gives an invalid id, so callers test
// IsValid rather than expect an error.
FAccountId FLocalUserNetIdBundle::HexStringToAccountId(const FString& HexString)
{
	// Both forms stand for "no account" and are accepted without a warning, unlike damaged text.
	if (HexString.IsEmpty() || HexString == "INVALID")
	{
		return FAccountId();
	}
	// Stored text comes from save games: a digit short or long would shift every byte and could
	// name another account, so only whole bytes of hex digits are read.
	const int32 Length = HexString.Len();
	// Four digits are the minimum: one byte of services type and at least one byte of data. "01"
	// is refused, "01AB" goes on.
	if (Length % 2 != 0 || Length < 4 || !IsHexText(HexString))
	{
		UE_LOG(LogCommonUser, Warning, "HexStringToAccountId: '%s' is not account-id text", *HexString);
		return FAccountId();
	}
	TArray<uint8> Bytes;
	// HexToBytes writes through a bare pointer, so the array needs its full size beforehand.
	Bytes.SetNum(Length / 2);
	HexToBytes(HexString, Bytes.GetData());
	// Tested before the cast below, so that an arbitrary byte from stored text is not used as a
	// services type.
	if (!IsAccountServicesType(Bytes[0]))
	{
		UE_LOG(LogCommonUser, Warning, "HexStringToAccountId: '%s' names no online services type", *HexString);
		return FAccountId();
	}
	const EOnlineServices ServicesType = static_cast<EOnlineServices>(Bytes[0]);
	// Everything after the type byte: for "01ABCD" there are three bytes, and the last two are
	// passed on.
	const TArray<uint8> ReplicationData(Bytes.GetData() + 1, Bytes.Num() - 1);
	const FAccountId AccountId = FOnlineIdRegistryRegistry::Get().ToAccountId(ServicesType, ReplicationData);
	// The registry's answer counts only when it carries the type that the text named.
	return AccountId.GetOnlineServicesType() == ServicesType ? AccountId : FAccountId();
}

// Construction -----------------------------------------------------------------------------------

ULocalUserInfo::ULocalUserInfo()
{
	// Created with the object, so the look-ups below have a user to ask from the start.
	OnlineUserInfo = CreateDefaultSubobject<UOnlineUserInfoPrivate>(FName("OnlineUserInfo"));
	// The class default object and default subobjects are templates rather than signed-in players,
	// so they neither query privileges nor listen for reactivation.
	if (!HasAnyFlags(RF_ClassDefaultObject | RF_DefaultSubObject))
	{
		UE_LOG(LogCommonUser, Log, "Query UGC Privileges from ULocalUserInfo Constructor..");
		UpdateCrossplayUGCPrivileges();
		// Asks again whenever the application comes back to the foreground, since the cached
		// answers may have aged meanwhile.
		FCoreDelegates::ApplicationHasReactivatedDelegate->AddUFunction(this, FName("UpdateCrossplayUGCPrivileges"));
	}
}

// Look-ups ---------------------------------------------------------------------------------------

UOnlineUserBackendLink* ULocalUserInfo::GetUserBackend(const UOnlineIntegrationBackend* Backend)
{
	// The look-ups in this section share one rule: without a valid online user they return null,
	// zero or an empty list instead of failing.
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetUserBackend(Backend) : nullptr;
}

const UOnlineUserBackendLink* ULocalUserInfo::GetUserBackend(const UOnlineIntegrationBackend* Backend) const
{
	// Taken as a pointer to const, so that a const user hands out only const links.
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	return IsValid(User) ? User->GetUserBackend(Backend) : nullptr;
}

TArray<UOnlineUserBackendLink*> ULocalUserInfo::GetUserBackends() const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetUserBackendLinks() : TArray<UOnlineUserBackendLink*>();
}

UOnlineUserBackendLink* ULocalUserInfo::GetPlatformBackend()
{
	// The platform backend is simply the primary link of the online user.
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetPrimaryBackendLink() : nullptr;
}

const UOnlineUserBackendLink* ULocalUserInfo::GetPlatformBackend() const
{
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	return IsValid(User) ? User->GetPrimaryBackendLink() : nullptr;
}

UOnlineUserBackendLink* ULocalUserInfo::GetBackendByIndex(int32 Index) const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetBackendByIndex(Index) : nullptr;
}

UOnlineUserBackendLink* ULocalUserInfo::GetUserBackendByProvider(FName ProviderName) const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetUserBackendByProvider(ProviderName) : nullptr;
}

int32 ULocalUserInfo::NumBackends() const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->NumBackendLinks() : 0;
}

UOnlineUserBackendLink* ULocalUserInfo::GetUserBackendEpic() const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetUserBackendEpic() : nullptr;
}

ECommonUserLoginStatus ULocalUserInfo::GetLoginStatusForBackend(const UOnlineIntegrationBackend* Backend) const
{
	const UOnlineUserBackendLink* Link = GetUserBackend(Backend);
	// A backend without a link reads as NotLoggedIn, so callers cannot tell it apart from an
	// account that is logged out.
	return IsValid(Link) ? Link->GetLoginStatus() : ECommonUserLoginStatus::NotLoggedIn;
}

TArray<UOnlineFriend*> ULocalUserInfo::GetFriends() const
{
	// The result is a snapshot: later changes to Friends do not show in it, and its raw pointers
	// do not keep the friends alive.
	TArray<UOnlineFriend*> Result;
	Result.Reserve(Friends.Num());
	for (const TObjectPtr<UOnlineFriend>& Friend : Friends)
	{
		Result.Add(Friend.Get());
	}
	return Result;
}

UCommonUserSubsystem* ULocalUserInfo::GetSubsystem() const
{
	// The user is expected to be created inside the subsystem. With another outer this is null,
	// and callers in this file check for that.
	return Cast<UCommonUserSubsystem>(GetOuter());
}

int32 ULocalUserInfo::GetPlatformUserIndex() const
{
	const UCommonUserSubsystem* Subsystem = GetSubsystem();
	// Without a subsystem there is no mapping to ask, and -1 stands for "no index".
	return Subsystem ? Subsystem->GetPlatformUserIndexForId(PlatformUser) : -1;
}

bool ULocalUserInfo::IsSessionHost() const
{
	// Walks from session to host to user to link. A gap at any step leaves the later pointers null
	// and ends in the single check below.
	const USessionInformation* Session = GameSession.Get();
	const USessionMemberInformation* Host = IsValid(Session) ? Session->GetHost() : nullptr;
	const UOnlineUserInfo* HostUser = IsValid(Host) ? Host->GetOnlineUserInfo() : nullptr;
	const UOnlineUserBackendLink* HostLink = IsValid(HostUser) ? HostUser->GetPrimaryBackendLink() : nullptr;
	// Both sides by their online user's primary link, so that the host's own user matches itself.
	const UOnlineUserInfo* OwnUser = OnlineUserInfo.Get();
	const UOnlineUserBackendLink* OwnLink = IsValid(OwnUser) ? OwnUser->GetPrimaryBackendLink() : nullptr;
	if (!IsValid(HostLink) || !IsValid(OwnLink))
	{
		return false;
	}
	// Two links without an account are not the same player.
	return OwnLink->GetAccountId().IsValid() && HostLink->GetAccountId() == OwnLink->GetAccountId();
}

TArray<FLocalUserNetIdBundle> ULocalUserInfo::GetUserNetIdBundles() const
{
	TArray<FLocalUserNetIdBundle> Bundles;
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	if (!IsValid(User))
	{
		return Bundles;
	}
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : User->GetBackendLinkList())
	{
		// A link without a nickname is left out, since its bundle would have no name to display.
		if (!Link || Link->GetNickname().IsEmpty())
		{
			continue;
		}
		FLocalUserNetIdBundle& Bundle = Bundles.Emplace_GetRef();
		// Can be empty when the account has no replication data. The bundle is still listed, and
		// HasUserBlocked drops such an id when it parses the bundles.
		Bundle.AssociatedAccountIdString = FLocalUserNetIdBundle::AccountIdToHexString(Link->GetAccountId());
		Bundle.DisplayName = Link->GetNickname();
		const UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
		Bundle.BackendName = Backend ? Backend->GetServiceProviderName().ToString() : FString();
	}
	return Bundles;
}

// Presence -------------------------------------------------------------------------------------

void ULocalUserInfo::SendPresenceUpdate(const FPresenceUpdate& Update) const
{
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	if (!IsValid(User))
	{
		return;
	}
	// Only backends where the user is logged in receive the update. Skipped ones are not
	// remembered, so a later login needs the values sent again.
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : User->GetBackendLinkList())
	{
		UOnlineIntegrationBackend* Backend = Link ? Link->GetOnlineBackend() : nullptr;
		const UOnlineUserBackendLink* OwnLink = User->GetUserBackend(Backend);
		if (!IsValid(OwnLink) || OwnLink->GetLoginStatus() != ECommonUserLoginStatus::LoggedIn)
		{
			continue;
		}
		const TSharedPtr<IOnlineServices>& Services = Backend->GetServices();
		const IPresencePtr Presence = Services ? Services->GetPresenceInterface() : nullptr;
		if (!Presence)
		{
			continue;
		}
		// A partial update changes only what Update names and leaves the other presence values
		// alone. The returned operation is dropped, so a failure is not reported to the caller.
		Presence->PartialUpdatePresence(FPartialUpdatePresence::Params{Link->GetAccountId(), Update});
	}
}

void ULocalUserInfo::SetPresenceValue(const FString& Key, const FString& Value)
{
	// Wraps the pair in a map so that single and multiple values take the same path.
	SetPresenceValues(TMap<FString, FString>{{Key, Value}});
}

void ULocalUserInfo::SetPresenceValues(const TMap<FString, FString>& Values)
{
	FPresenceUpdate Update;
	// Keys that are not in Values keep what they had, so a caller need not repeat them.
	Update.UpdatedProperties = Values;
	SendPresenceUpdate(Update);
}

void ULocalUserInfo::ClearPresenceProperty(const FString& Key)
{
	FPresenceUpdate Update;
	// Removal has its own list: the key disappears, which differs from publishing an empty value
	// under it.
	Update.RemovedProperties.Add(Key);
	SendPresenceUpdate(Update);
}

void ULocalUserInfo::SetPresenceString(const FString& RichPresence)
{
	FPresenceUpdate Update;
	// Sets the rich presence text alone; the key and value properties are not part of this update.
	Update.RichPresenceString = RichPresence;
	SendPresenceUpdate(Update);
}

// External screens -------------------------------------------------------------------------------

namespace
{
	// The primary link and its backend's external-UI interface, when both are there.
	const UOnlineUserBackendLink* FindExternalUI(const UOnlineUserInfo* User, IExternalUIPtr& OutExternalUI)
	{
		// Returns the link instead of a flag because callers need its account id. The out
		// parameter is usable only when the result is not null, and an early return leaves it
		// untouched.
		const UOnlineUserBackendLink* Primary = IsValid(User) ? User->GetPrimaryBackendLink() : nullptr;
		if (!IsValid(Primary) || !Primary->GetOnlineBackend())
		{
			return nullptr;
		}
		const TSharedPtr<IOnlineServices>& Services = Primary->GetOnlineBackend()->GetServices();
		OutExternalUI = Services ? Services->GetExternalUIInterface() : nullptr;
		return OutExternalUI ? Primary : nullptr;
	}
}

void ULocalUserInfo::ShowExternalFriendsUI()
{
	IExternalUIPtr ExternalUI;
	// Without a primary link or an external UI interface the call does nothing, and the caller is
	// not told.
	if (const UOnlineUserBackendLink* Primary = FindExternalUI(OnlineUserInfo.Get(), ExternalUI))
	{
		ExternalUI->ShowFriendsUI(FExternalUIShowFriendsUI::Params{Primary->GetAccountId()});
	}
}

void ULocalUserInfo::ShowExternalInviteUI()
{
	IExternalUIPtr ExternalUI;
	if (const UOnlineUserBackendLink* Primary = FindExternalUI(OnlineUserInfo.Get(), ExternalUI))
	{
		// No session is named in the request: the session name stays NAME_None.
		ExternalUI->ShowInviteUI(FExternalUIShowInviteUI::Params{Primary->GetAccountId(), NAME_None});
	}
}

// Delegates ------------------------------------------------------------------------------------

FDelegateHandle ULocalUserInfo::AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate Delegate) const
{
	// Callable on a const user, so the delegate member has to be mutable. The caller keeps the
	// handle, which is needed to remove the binding.
	return OnLoginStateChange.Add(std::move(Delegate));
}

void ULocalUserInfo::RemoveLoginStatenChangeDelegate(FDelegateHandle& Handle) const
{
	// An unset handle is ignored, so callers can clean up without tracking whether they ever
	// subscribed.
	if (Handle.IsValid())
	{
		OnLoginStateChange.Remove(Handle);
	}
}

// Friends, blocked users and privileges ------------------------------------------------------------

namespace
{
	// Relationship values past the last one the module knows are read as NotFriend.
	EOnlineRelationship ToOnlineRelationship(ERelationship Relationship)
	{
		// The cast relies on both enums numbering their values alike up to Blocked. Reordering
		// either one would silently change the meaning of stored relationships.
		const uint8 Value = static_cast<uint8>(Relationship);
		return Value <= static_cast<uint8>(EOnlineRelationship::Blocked) ? static_cast<EOnlineRelationship>(Value) : EOnlineRelationship::NotFriend;
	}

	ISocialPtr GetSocialInterface(const UOnlineIntegrationBackend* Backend)
	{
		// An invalid backend is an expected case and gives null, while a valid backend without
		// services is treated as a broken invariant and asserts.
		if (!IsValid(Backend))
		{
			return nullptr;
		}
		const TSharedPtr<IOnlineServices>& Services = Backend->GetServices();
		check(Services);
		return Services->GetSocialInterface();
	}
}

void ULocalUserInfo::QueryFriendsAll()
{
	// Fills the queue first and starts the chain afterwards, so the completion broadcast cannot
	// come before the linked backends are queued.
	if (IsValid(OnlineUserInfo))
	{
		for (const TObjectPtr<UOnlineUserBackendLink>& Link : OnlineUserInfo->GetBackendLinkList())
		{
			// One entry per backend: a request repeated while the services do not answer must
			// not grow the queue without end; the backend waiting there is queried anyway.
			if (IsValid(Link) && Link->GetOnlineBackend())
			{
				BackendsToQueryFriendsQueue.AddUnique(Link->GetOnlineBackend());
			}
		}
	}
	// Called even if nothing was queued, so that listeners still hear the completion.
	QueryFriends();
}

void ULocalUserInfo::QueryFriends()
{
	// A backend that cannot be queried is skipped, so one bad backend does not keep the others
	// waiting and the chain always ends with the completion broadcast.
	while (!BackendsToQueryFriendsQueue.IsEmpty())
	{
		// Takes from the end, so backends queued as A, B are queried as B, then A. Do not rely on
		// the order of the links.
		UOnlineIntegrationBackend* Backend = BackendsToQueryFriendsQueue.Pop();
		const UOnlineUserBackendLink* Link = GetUserBackend(Backend);
		UE_LOG(LogCommonUser, VeryVerbose, "Try Querying Friends on Backend: %s", IsValid(Backend) ? *Backend->GetServiceProviderName().ToString() : "None");
		// The query needs the user's own account on that backend, so a backend without a valid
		// link is passed over.
		const ISocialPtr Social = IsValid(Link) ? GetSocialInterface(Backend) : nullptr;
		if (!Social)
		{
			continue;
		}
		UE_LOG(LogCommonUser, VeryVerbose, "Querying Friends on Backend: %s SocialPtr was valid", *Backend->GetServiceProviderName().ToString());
		// Subscribed before the query starts: the friends themselves arrive through this event,
		// and a later subscription could miss them.
		SubscribeRelationshipUpdates(Backend, *Social);
		Social->QueryFriends(FQueryFriends::Params{Link->GetAccountId()}).OnComplete(this, &ULocalUserInfo::OnFriendsQueried);
		// One backend at a time: OnFriendsQueried calls this method again when the answer is in,
		// which takes the next one.
		return;
	}
	// Reached only with an empty queue, after the last answer or when no waiting backend could be
	// queried.
	OnQueryFriendsAllCompleted.Broadcast(this);
}

void ULocalUserInfo::OnFriendsQueried(const TOnlineResult<FQueryFriends>& Result)
{
	// The list itself is not read: the services send every friend as a relationship update.
	if (Result.IsError() && Result.GetErrorValue().GetErrorId().Equals(Errors::NotFound().GetErrorId(), ESearchCase::IgnoreCase))
	{
		// Only a "not found" error is reported, as a failed join during authentication. Other
		// errors do not reach the subsystem from here.
		if (UCommonUserSubsystem* Subsystem = GetSubsystem())
		{
			Subsystem->NotifyUserJoinFailure(this, EUserJoinSessionFailureReason::ErrorDuringAuthentication);
		}
	}
	// Goes on after success and failure alike; returning early would leave the remaining backends
	// waiting.
	QueryFriends();
}

void ULocalUserInfo::QueryBlockedAll()
{
	// A user without links has nothing to ask for, so completion is announced at once in the other
	// branch.
	if (IsValid(OnlineUserInfo) && OnlineUserInfo->NumBackendLinks() > 0)
	{
		for (const TObjectPtr<UOnlineUserBackendLink>& Link : OnlineUserInfo->GetBackendLinkList())
		{
			// As for friends: every relationship update asks again, so a backend already waiting
			// is not queued a second time.
			if (IsValid(Link) && Link->GetOnlineBackend())
			{
				BackendsToQueryBlockedUsersQueue.AddUnique(Link->GetOnlineBackend());
			}
		}
	}
	else
	{
		OnQueryBlockedAllCompleted.Broadcast();
	}
	if (!BackendsToQueryBlockedUsersQueue.IsEmpty())
	{
		// Taken from the front, unlike the friends queue. The remaining backends follow through
		// QueryNextBlocked as each answer arrives.
		UOnlineIntegrationBackend* Backend = BackendsToQueryBlockedUsersQueue[0];
		// Removed before the query starts, so an update that comes in meanwhile can queue the same
		// backend for a fresh read.
		BackendsToQueryBlockedUsersQueue.RemoveAt(0);
		QueryBlocked(Backend);
	}
}

void ULocalUserInfo::QueryBlocked(UOnlineIntegrationBackend* Backend)
{
	const UOnlineUserBackendLink* Link = GetUserBackend(Backend);
	const ISocialPtr Social = IsValid(Link) ? GetSocialInterface(Backend) : nullptr;
	if (!Social)
	{
		// The two methods call each other here, but every round takes one entry out of the queue,
		// so the recursion ends when the queue is empty.
		QueryNextBlocked();
		return;
	}
	// The blocked query subscribes as well, so changes are heard even if no friends query ran for
	// this backend.
	SubscribeRelationshipUpdates(Backend, *Social);
	Social->QueryBlockedUsers(FQueryBlockedUsers::Params{Link->GetAccountId()}).OnComplete(this, &ULocalUserInfo::OnBlockedUsersQueried);
}

void ULocalUserInfo::OnBlockedUsersQueried(const TOnlineResult<FQueryBlockedUsers>&)
{
	// The services keep the blocked list; HasUserBlocked reads it from them.
	QueryNextBlocked();
}

void ULocalUserInfo::QueryNextBlocked()
{
	// An empty queue means the chain is finished; this is its normal end.
	if (BackendsToQueryBlockedUsersQueue.IsEmpty())
	{
		OnQueryBlockedAllCompleted.Broadcast();
		return;
	}
	UOnlineIntegrationBackend* Next = BackendsToQueryBlockedUsersQueue[0];
	BackendsToQueryBlockedUsersQueue.RemoveAt(0);
	QueryBlocked(Next);
}

// Keyed by backend, so friend and blocked queries share one subscription instead of delivering
// each event twice. Backend is bound as an extra argument, which tells the handler where the event
// came from.
void ULocalUserInfo::SubscribeRelationshipUpdates(UOnlineIntegrationBackend* Backend, ISocial& Social)
{
	// Replacing the handle ends the earlier subscription of the backend.
	RelationshipUpdatedHandles.Add(Backend, Social.OnRelationshipUpdated().Add(this, &ULocalUserInfo::RelationshipUpdated, Backend));
}

void ULocalUserInfo::RelationshipUpdated(const FRelationshipUpdated& Event, UOnlineIntegrationBackend* Backend)
{
	// Comes before the filters below, so the blocked lists are read again even for an event that
	// is then ignored.
	QueryBlockedAll();

	if (!IsValid(OnlineUserInfo))
	{
		return;
	}
	const UOnlineUserBackendLink* Link = GetUserBackend(Backend);
	// The event must concern this user's account on the backend. Without the test, a change for
	// another local account would alter this friend list.
	if (!IsValid(Link) || Link->GetAccountId() != Event.LocalAccountId)
	{
		return;
	}
	// Unknown values become NotFriend here, which is why the decisions below test the raw value of
	// the event instead.
	const EOnlineRelationship NewRelationship = ToOnlineRelationship(Event.NewRelationship);

	if (UOnlineFriend* Friend = FindFriendByAccountId(Event.RemoteAccountId))
	{
		// Only the two values that end a friendship remove the friend; an unknown value is kept
		// as NotFriend on that backend.
		if (Event.NewRelationship == ERelationship::Blocked || Event.NewRelationship == ERelationship::NotFriend)
		{
			Friends.Remove(Friend);
			// The friend's other accounts keep their entries: they still name the same person.
			FriendsByAccountId.Remove(Event.RemoteAccountId);
			// Sent after both containers have dropped the entry, so a listener that reads the list
			// no longer finds the friend.
			OnFriendRemoved.Broadcast(Friend);
			UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Friends);
			return;
		}
		// The cast holds because the friends this class lists are created as UOnlineFriendPrivate
		// in OnFriendUserResolved.
		CastChecked<UOnlineFriendPrivate>(Friend)->SetRelationshipForBackend(NewRelationship, Backend);
		// The old value comes from the event, since the friend's own record has just been
		// overwritten.
		OnFriendRelationshipChanged.Broadcast(Friend, ToOnlineRelationship(Event.OldRelationship), Backend);
		return;
	}

	// Blocked, or a value this build does not know: nobody to add.
	if (static_cast<uint8>(Event.NewRelationship) > static_cast<uint8>(EOnlineRelationship::InviteReceived))
	{
		return;
	}
	UCommonUserSubsystem* Subsystem = GetSubsystem();
	if (!Subsystem)
	{
		return;
	}
	// Resolving may finish later, when this user or the backend is gone. Both are therefore
	// captured weakly, and the event's values are copied because the event ends with this call.
	Subsystem->ResolveOnlineUser(this, Event.RemoteAccountId).Next(
		[WeakThis = TWeakObjectPtr<ULocalUserInfo>(this), RemoteAccountId = Event.RemoteAccountId, NewRelationship, WeakBackend = TWeakObjectPtr<UOnlineIntegrationBackend>(Backend)](UOnlineUserInfo* OnlineUser)
	{
		if (ULocalUserInfo* This = WeakThis.Get(); IsValid(This))
		{
			This->OnFriendUserResolved(OnlineUser, RemoteAccountId, NewRelationship, WeakBackend.Get());
		}
	});
}

void ULocalUserInfo::OnFriendUserResolved(UOnlineUserInfo* OnlineUser, FAccountId RemoteAccountId, EOnlineRelationship Relationship, UOnlineIntegrationBackend* Backend)
{
	UCommonUserSubsystem* Subsystem = GetSubsystem();
	// The weak backend may have turned null while the user was being resolved; without it there is
	// no relationship to record.
	if (!IsValid(OnlineUser) || !IsValid(Backend) || !Subsystem)
	{
		return;
	}
	UOnlineUserBackendLink* NewLink = nullptr;
	UOnlineFriend* ExistingFriend = nullptr;
	// Decides whether this is a new person or a new account of a known one. If a friend is known
	// by account A and the event names B, a user linking both gives B as NewLink and A's friend as
	// ExistingFriend, so no second entry is made.
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : OnlineUser->GetBackendLinkList())
	{
		if (!IsValid(Link))
		{
			continue;
		}
		if (Link->GetAccountId() == RemoteAccountId)
		{
			NewLink = Link.Get();
		}
		else if (UOnlineFriend* Known = FindFriendByAccountId(Link->GetAccountId()))
		{
			// If several links lead to known friends, the last one found is used.
			ExistingFriend = Known;
		}
		else
		{
			UE_LOG(LogCommonUser, VeryVerbose, "New Friend Received from Relationship Update!");
		}
	}

	if (ExistingFriend)
	{
		// A further backend of a friend we know.
		if (!NewLink)
		{
			UE_LOG(LogOnlineIntegration, Error, "NewUserBackendLink is null! This platform won't be linked to the friend.");
			return;
		}
		Subsystem->QueryUserInfo(this, NewLink);
		// Passed as a linked friend, so no extra root is taken for the query.
		StartFriendPresenceQuery(NewLink, ExistingFriend, true);
		// From now on an update for this account reaches the existing friend directly, without
		// resolving the user again.
		FriendsByAccountId.Add(NewLink->GetAccountId(), ExistingFriend);
		return;
	}

	UOnlineFriendPrivate* NewFriend = NewObject<UOnlineFriendPrivate>(this);
	NewFriend->SetOnlineUser(OnlineUser);
	NewFriend->SetRelationshipForBackend(Relationship, Backend);
	// The friend is not in Friends yet and the callback holds it only weakly, so the root keeps it
	// alive until user info arrives.
	RootFriend(NewFriend);
	// The friend is listed only after its user info is there, so OnFriendAdded does not announce
	// one whose details are still being fetched.
	Subsystem->QueryUserInfo(this, OnlineUser->GetUserBackend(Backend)).Next(
		[WeakThis = TWeakObjectPtr<ULocalUserInfo>(this), WeakFriend = TWeakObjectPtr<UOnlineFriend>(NewFriend)](bool bSucceeded)
	{
		ULocalUserInfo* This = WeakThis.Get();
		UOnlineFriend* Friend = WeakFriend.Get();
		// If this user is already gone, nothing is left to do here, as BeginDestroy releases the
		// counted roots.
		if (This && Friend)
		{
			This->OnFriendInfoQueried(bSucceeded, Friend);
		}
	});
}

void ULocalUserInfo::OnFriendInfoQueried(bool bSucceeded, UOnlineFriend* Friend)
{
	if (!bSucceeded)
	{
		UE_LOG(LogTemp, Error, "Could not FetchFriendInfoAsync - Task Failed");
		// The friend was not listed yet, so giving back the root is all the cleanup needed.
		UnrootFriend(Friend);
		return;
	}
	Friends.Add(Friend);
	UOnlineUserInfo* OnlineUser = Friend->GetOnlineUser();
	// A copy of the list, used twice below, so listeners that change the user's links during the
	// broadcast do not disturb the second loop.
	const TArray<UOnlineUserBackendLink*> Links = IsValid(OnlineUser) ? OnlineUser->GetUserBackendLinks() : TArray<UOnlineUserBackendLink*>();
	for (const UOnlineUserBackendLink* Link : Links)
	{
		if (IsValid(Link))
		{
			// Each linked account points to the same friend, so an update under any of them finds
			// it.
			FriendsByAccountId.Add(Link->GetAccountId(), Friend);
		}
	}
	// Sent once the list and the account map are filled, so listeners can look the friend up.
	// Presence is queried afterwards and may still be missing at this point.
	OnFriendAdded.Broadcast(Friend);
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Friends);
	for (UOnlineUserBackendLink* Link : Links)
	{
		if (IsValid(Link))
		{
			StartFriendPresenceQuery(Link, Friend, false);
		}
	}
	// The presence queries hold the friend now; the user-info step is over.
	UnrootFriend(Friend);
}

// Returns false when no query was started, in which case no root was taken and no callback will
// follow.
bool ULocalUserInfo::StartFriendPresenceQuery(UOnlineUserBackendLink* FriendLink, UOnlineFriend* Friend, bool bLinkedFriend)
{
	UOnlineIntegrationBackend* Backend = FriendLink->GetOnlineBackend();
	if (!IsValid(Backend))
	{
		return false;
	}
	const TSharedPtr<IOnlineServices>& Services = Backend->GetServices();
	check(Services);
	const IPresencePtr Presence = Services->GetPresenceInterface();
	if (!Presence)
	{
		return false;
	}
	const UOnlineUserBackendLink* OwnLink = GetUserBackend(Backend);
	// Without an own link on this backend the local account is an invalid id. The last argument
	// asks the services to keep listening for changes after the first answer.
	FQueryPresence::Params Params{IsValid(OwnLink) ? OwnLink->GetAccountId() : FAccountId(), FriendLink->GetAccountId(), true};
	const TWeakObjectPtr<UOnlineFriend> WeakFriend(Friend);
	const TWeakObjectPtr<UOnlineIntegrationBackend> WeakBackend(Backend);
	// The two cases differ only in ownership: a new friend is rooted for the length of the query,
	// and the callback that ends it gives that root back.
	if (bLinkedFriend)
	{
		// The generation is read now and travels with the query, so the callback can tell whether
		// the list was refreshed in between.
		Presence->QueryPresence(std::move(Params)).OnComplete(this, &ULocalUserInfo::OnLinkedFriendPresenceQueried, WeakFriend, WeakBackend, GetFriendsGeneration());
	}
	else
	{
		// Must come before the query. Services may answer inside the call, and the callback would
		// then find no root to release.
		RootFriend(Friend);
		Presence->QueryPresence(std::move(Params)).OnComplete(this, &ULocalUserInfo::OnFriendPresenceQueried, WeakFriend, WeakBackend, GetFriendsGeneration());
	}
	return true;
}

void ULocalUserInfo::OnFriendPresenceQueried(const TOnlineResult<FQueryPresence>& Result, TWeakObjectPtr<UOnlineFriend> Friend, TWeakObjectPtr<UOnlineIntegrationBackend> Backend, uint8 Generation)
{
	// Same handling of the answer as for a linked friend; only the root is extra.
	OnLinkedFriendPresenceQueried(Result, Friend, Backend, Generation);
	// Released for failed and outdated answers too, otherwise the friend would stay rooted.
	UnrootFriend(Friend.Get());
}

void ULocalUserInfo::OnLinkedFriendPresenceQueried(const TOnlineResult<FQueryPresence>& Result, TWeakObjectPtr<UOnlineFriend> Friend, TWeakObjectPtr<UOnlineIntegrationBackend> Backend, uint8 Generation)
{
	// An answer to a query from before a forced refresh belongs to the old list.
	UOnlineFriendPrivate* FriendPrivate = Cast<UOnlineFriendPrivate>(Friend.Get());
	// The friend, the backend and the generation may each have changed while the query ran; if one
	// no longer fits, the stored presence stays as it was.
	if (IsValid(FriendPrivate) && Result.IsOk() && Generation == GetFriendsGeneration() && Backend.IsValid())
	{
		FriendPrivate->InitPresence(Result.GetOkValue().Presence, Backend.Get());
	}
}

uint8 ULocalUserInfo::GetFriendsGeneration() const
{
	const UCommonUserSubsystem* Subsystem = GetSubsystem();
	// Kept as eight bits, so numbers repeat after 256 forced refreshes. Without a subsystem every
	// query carries 0.
	return Subsystem ? Subsystem->GetForcedFriendsRefreshCount() : 0;
}

void ULocalUserInfo::RootFriend(UOnlineFriend* Friend)
{
	Friend->AddToRoot();
	// Counts the roots this user took. A new friend with two links goes from 1 for user info to 3
	// with both presence queries, then 2 when user info is done, and 0 after both answers.
	++FriendRoots.FindOrAdd(Friend, 0);
}

void ULocalUserInfo::UnrootFriend(UOnlineFriend* Friend)
{
	if (!Friend)
	{
		return;
	}
	int32* Count = FriendRoots.Find(Friend);
	// Without a count this user holds no root on the friend, so a root taken elsewhere is left
	// alone.
	if (!Count)
	{
		return;
	}
	Friend->RemoveFromRoot();
	// Count points into the map, so it must not be used after the entry is removed.
	if (--*Count == 0)
	{
		FriendRoots.Remove(Friend);
	}
}

void ULocalUserInfo::BeginDestroy()
{
	// Answers that were still to come will not reach a user that is gone.
	for (const TPair<TWeakObjectPtr<UOnlineFriend>, int32>& Pair : FriendRoots)
	{
		// The keys are weak, so a friend may be gone already; its entry then needs no release.
		if (UOnlineFriend* Friend = Pair.Key.Get())
		{
			// Gives back as many roots as were taken: a count of 2 means two calls.
			for (int32 Index = 0; Index < Pair.Value; ++Index)
			{
				Friend->RemoveFromRoot();
			}
		}
	}
	FriendRoots.Empty();
	// Dropping the handles ends the subscriptions, so no relationship event is delivered to an
	// object under destruction.
	RelationshipUpdatedHandles.Empty();
	// The base class comes last, after this class has released what it holds.
	Super::BeginDestroy();
}

UOnlineFriend* ULocalUserInfo::FindFriendByAccountId(const FAccountId& AccountId) const
{
	const TWeakObjectPtr<UOnlineFriend>* Found = FriendsByAccountId.Find(AccountId);
	// The map holds friends weakly, so an entry can outlive its friend and then reads as not
	// found.
	UOnlineFriend* Friend = Found ? Found->Get() : nullptr;
	return IsValid(Friend) ? Friend : nullptr;
}

void ULocalUserInfo::ResetFriends()
{
	// Subscriptions end first, so no update refills the list while it is cleared. The next friends
	// or blocked query subscribes again. FriendRoots is left alone because running queries still
	// release their own roots.
	RelationshipUpdatedHandles.Empty();
	FriendsByAccountId.Empty();
	Friends.Empty();
	// Listeners get one reset event instead of a removal for each friend, and they already see the
	// empty list.
	OnResetFriendlist.Broadcast(this);
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Friends);
}

bool ULocalUserInfo::HasUserBlocked(TArray<FLocalUserNetIdBundle> Bundles) const
{
	if (!IsValid(OnlineUserInfo) || Bundles.IsEmpty())
	{
		return false;
	}
	// Parse once, not once per blocked account.
	TArray<FAccountId> BundleIds;
	BundleIds.Reserve(Bundles.Num());
	for (const FLocalUserNetIdBundle& Bundle : Bundles)
	{
		const FAccountId Id = FLocalUserNetIdBundle::HexStringToAccountId(Bundle.AssociatedAccountIdString);
		// Text that does not parse is dropped: an invalid id must not be compared, as it could
		// match another invalid one.
		if (Id.IsValid())
		{
			BundleIds.Add(Id);
		}
	}
	bool bBlocked = false;
	// Checks the blocked list of each linked account, since the other player may be blocked on one
	// backend and not on another.
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : OnlineUserInfo->GetBackendLinkList())
	{
		if (!IsValid(Link))
		{
			continue;
		}
		const UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
		const ISocialPtr Social = GetSocialInterface(Backend);
		if (!Social)
		{
			continue;
		}
		// Answers at once from what the services already hold. QueryBlockedAll is what refreshes
		// that list.
		const TOnlineResult<FGetBlockedUsers> Result = Social->GetBlockedUsers(FGetBlockedUsers::Params{Link->GetAccountId()});
		if (Result.IsOk())
		{
			for (const FAccountId& Blocked : Result.GetOkValue().BlockedUsers)
			{
				for (const FAccountId& Id : BundleIds)
				{
					// The handle names the account whatever services type the text carried.
					bBlocked |= Id == Blocked || Id.GetHandle() == Blocked.GetHandle();
				}
			}
		}
		else if (!(Result.GetErrorValue() == Errors::NotImplemented()) && Link->GetLoginStatus() != ECommonUserLoginStatus::NotLoggedIn)
		{
			// Backends without this feature and accounts that are logged out are expected to fail
			// and are not logged. Backend is valid here, because otherwise Social would have been
			// null.
			UE_LOG(LogCommonUser, Warning, "Failed to retrieve list of blocked users for local user %d for backend %s: %s", GetPlatformUserIndex(), *Backend->GetServiceProviderName().ToString(), *Result.GetErrorValue().GetLogString());
		}
	}
	// False means that no match was found in the lists that could be read, so a failed read also
	// ends up here.
	return bBlocked;
}

TFuture<bool> ULocalUserInfo::FetchFriendInfoAsync(UOnlineFriend* Friend, UOnlineIntegrationBackend* Backend)
{
	UCommonUserSubsystem* Subsystem = GetSubsystem();
	UOnlineUserInfo* FriendUser = IsValid(Friend) ? Friend->GetOnlineUser() : nullptr;
	if (!Subsystem || !IsValid(FriendUser))
	{
		UE_LOG(LogCommonUser, Warning, "FetchFriendInfoAsync: no friend or user subsystem");
		// An already completed future, so callers can attach a continuation without handling a
		// separate error path.
		return MakeFulfilledPromise<bool>(false).GetFuture();
	}
	return Subsystem->QueryUserInfo(this, FriendUser->GetUserBackend(Backend));
}

FDelegateHandle ULocalUserInfo::BindOnFriendAddedDelegate(FOnLocalUserFriendChanged::FDelegate Delegate)
{
	// The handle is the only way to remove this one binding later, so the caller should keep it.
	return OnFriendAdded.Add(std::move(Delegate));
}

FDelegateHandle ULocalUserInfo::BindOnFriendRemovedDelegate(FOnLocalUserFriendChanged::FDelegate Delegate)
{
	return OnFriendRemoved.Add(std::move(Delegate));
}

FDelegateHandle ULocalUserInfo::AddOnResetFriendlistDelegate(FOnLocalUserFriendListEvent::FDelegate Delegate)
{
	// Fires from ResetFriends, after the list has been emptied.
	return OnResetFriendlist.Add(std::move(Delegate));
}

FDelegateHandle ULocalUserInfo::AddOnQueryFriendsAllCompleted(FOnLocalUserFriendListEvent::FDelegate Delegate)
{
	// Fires when the friends queue has run dry. The relationship updates that add friends are
	// resolved separately and may still be under way.
	return OnQueryFriendsAllCompleted.Add(std::move(Delegate));
}

void ULocalUserInfo::RemoveOnQueryFriendsAllCompleted(FDelegateHandle Handle)
{
	// An unset handle means nothing was bound, so there is nothing to remove.
	if (Handle.IsValid())
	{
		OnQueryFriendsAllCompleted.Remove(Handle);
	}
}

// The result tells whether the request was handled, not whether the privilege is granted.
// OutResult is written when the answer arrives, possibly after this call has returned, so pass
// only a member of this user and never a local variable.
bool ULocalUserInfo::RetrievePrivileges(TOptional<EPrivilegeResults>& OutResult, EUserPrivileges Privilege, FOnLocalUserPrivilegeRetrieved OnRetrieved) const
{
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	if (!IsValid(User))
	{
		UE_LOG(LogCommonUser, Warning, "RetrievePrivileges: OnlineUserInfo was invalid.");
		// On this path and the next one OnRetrieved is not run, so a caller waiting for it has to
		// check the return value.
		return false;
	}
	const UOnlineUserBackendLink* Link = User->GetPrimaryBackendLink();
	if (!Link)
	{
		return false;
	}
	const FAccountId AccountId = Link->GetAccountId();
	const EOnlineServices ServicesType = AccountId.GetOnlineServicesType();
	if (ServicesType == EOnlineServices::Null || ServicesType == EOnlineServices::None)
	{
		// No real services to ask: such an account is offline.
		OnRetrieved.ExecuteIfBound(EPrivilegeResults::NetworkConnectionUnavailable);
		// Only the callback hears this answer. OutResult is not written, so GetPrivilegeResult
		// keeps reporting what it had before.
		return true;
	}
	const UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
	check(Backend && Backend->GetServices());
	const IPrivilegesPtr Privileges = Backend->GetServices()->GetPrivilegesInterface();
	if (!Privileges)
	{
		// A backend without a privileges interface restricts nothing, so the callback hears
		// NoFailures. The cache stays untouched and the result is false because no query was
		// started.
		OnRetrieved.ExecuteIfBound(EPrivilegeResults::NoFailures);
		return false;
	}
	// Held weakly: the caches are members of this user, and an answer after it is gone is dropped.
	TWeakObjectPtr<ULocalUserInfo> WeakThis(const_cast<ULocalUserInfo*>(this));
	Privileges->QueryUserPrivilege(FQueryUserPrivilege::Params{AccountId, Privilege}).OnComplete(
		[WeakThis, Target = &OutResult, Privilege, OnRetrieved = std::move(OnRetrieved)](const TOnlineResult<FQueryUserPrivilege>& Result)
		{
			// Must stay the first test: Target points into this user and dangles once the user is
			// gone.
			if (!WeakThis.IsValid())
			{
				return;
			}
			if (Result.IsOk())
			{
				const EPrivilegeResults Answer = Result.GetOkValue().PrivilegeResult;
				*Target = Answer;
				// Run after the cache is written, so a callback that calls GetPrivilegeResult
				// already gets the new value.
				OnRetrieved.ExecuteIfBound(Answer);
				UE_LOG(LogCommonUser, Warning, "%s", *FString::Printf("QueryUserPrivilege succeded. Privilege Enum Nr:%d", static_cast<int32>(Privilege)));
			}
			else
			{
				*Target = EPrivilegeResults::GenericFailure;
				// A failed query is stored as well, so the cache counts as set and holds
				// GenericFailure.
				OnRetrieved.ExecuteIfBound(EPrivilegeResults::GenericFailure);
				UE_LOG(LogCommonUser, Warning, "QueryUserPrivilege did not return a valid result.");
			}
		});
	return true;
}

void ULocalUserInfo::UpdateCrossplayUGCPrivileges()
{
	*sLastPrivilegeUpdateTime = FPlatformTime::Seconds();
	UE_LOG(LogCommonUser, Log, "Polling Privileges in Update UGC Privileges");
	// Three independent queries, each with its own cache. Until an answer arrives the earlier
	// value stays readable, and the answers may come in any order.
	RetrievePrivileges(CanUseUserGeneratedContentResult, EUserPrivileges::CanUseUserGeneratedContent);
	RetrievePrivileges(CanCrossPlayResult, EUserPrivileges::CanUseCrossPlay);
	RetrievePrivileges(CanCommunicateViaTextOnlineResult, EUserPrivileges::CanCommunicateViaTextOnline);
}

void ULocalUserInfo::UpdatePrivileges()
{
	UpdateCrossplayUGCPrivileges();
	// Asked only here: a reactivation calls UpdateCrossplayUGCPrivileges and so does not refresh
	// the play-online answer.
	RetrievePrivileges(CanPlayOnlineResult, EUserPrivileges::CanPlayOnline);
}

bool ULocalUserInfo::GetPrivilegeResult(EPrivilegeResults& OutResult, EUserPrivileges Privilege) const
{
	// Stays null for a privilege that has no cache, which separates an unsupported request from an
	// answer that is still missing.
	const TOptional<EPrivilegeResults>* Cache = nullptr;
	switch (Privilege)
	{
	case EUserPrivileges::CanPlayOnline: Cache = &CanPlayOnlineResult; break;
	case EUserPrivileges::CanCommunicateViaTextOnline: Cache = &CanCommunicateViaTextOnlineResult; break;
	case EUserPrivileges::CanUseUserGeneratedContent: Cache = &CanUseUserGeneratedContentResult; break;
	case EUserPrivileges::CanUseCrossPlay: Cache = &CanCrossPlayResult; break;
	default: break;
	}
	if (!Cache)
	{
		// A caller's choice, not an invariant: refused rather than asserted.
		UE_LOG(LogCommonUser, Error, "GetPrivelegeResult Only supports checking for CanPlayOnline, CanCrossPlay, CanCommunicateViaTextOnline, and CanUseUserGeneratedContent as the other options are irrelevant.");
		return false;
	}
	// No answer has arrived yet. OutResult keeps the caller's value, so it must not be read when
	// this method returns false.
	if (!Cache->IsSet())
	{
		return false;
	}
	OutResult = Cache->GetValue();
	// True means the answer is known, not that it is favourable: a stored GenericFailure also
	// returns true.
	return true;
}

TFuture<ECommonUserPrivilegeResult> ULocalUserInfo::FetchPrivilegeResultForBackend(UOnlineIntegrationBackend* Backend, ECommonUserPrivilege Privilege) const
{
	// The checks run from connection to login to interface, so the caller learns the first
	// obstacle. Someone who is both offline and logged out gets NetworkConnectionUnavailable.
	if (!Backend || Backend->GetConnectionStatus() != EOnlineBackendConnectionStatus::Connected)
	{
		return MakeFulfilledFuture<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::NetworkConnectionUnavailable);
	}
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	const UOnlineUserBackendLink* Link = IsValid(User) ? User->GetUserBackend(Backend) : nullptr;
	if (!IsValid(Link) || Link->GetLoginStatus() != ECommonUserLoginStatus::LoggedIn)
	{
		return MakeFulfilledFuture<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::UserNotLoggedIn);
	}
	check(Backend->GetServices());
	const IPrivilegesPtr Privileges = Backend->GetServices()->GetPrivilegesInterface();
	if (!Privileges)
	{
		// Without a privileges interface the backend has no restriction to report, so the
		// privilege counts as available.
		return MakeFulfilledFuture<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::Available);
	}
	// Shared because the query callback and the subsystem's list both need it, and either may be
	// the one to answer.
	TSharedPtr<TPromise<ECommonUserPrivilegeResult>> Promise = MakeShared<TPromise<ECommonUserPrivilegeResult>>();
	TFuture<ECommonUserPrivilegeResult> Future = Promise->GetFuture();
	// Entered before the query starts, for services that answer inside the call.
	UCommonUserSubsystem* Subsystem = GetSubsystem();
	if (Subsystem)
	{
		// Keyed by the promise's address, so the callback can take out exactly its own entry when
		// several queries run at once.
		Subsystem->UnansweredPrivilegeQueries.Add(Promise.Get(), Promise);
	}
	const EUserPrivileges ServicesPrivilege = UCommonUserSubsystem::ConvertOnlineServicesPrivilege(Privilege);
	// The callback does not capture this user, so the future is still answered if the user is
	// destroyed first.
	Privileges->QueryUserPrivilege(FQueryUserPrivilege::Params{Link->GetAccountId(), ServicesPrivilege}).OnComplete(
		[Promise, ServicesPrivilege, WeakSubsystem = TWeakObjectPtr<UCommonUserSubsystem>(Subsystem)](const TOnlineResult<FQueryUserPrivilege>& Result)
		{
			if (UCommonUserSubsystem* Owner = WeakSubsystem.Get())
			{
				// Removed before the value is set, so code that continues from the future no
				// longer finds this query listed as unanswered.
				Owner->UnansweredPrivilegeQueries.Remove(Promise.Get());
			}
			// The shutdown may have answered it already.
			if (!Promise->IsSet())
			{
				// A promise accepts one value only, hence the test above. A failed query becomes
				// PlatformFailure, so waiting callers still get an answer.
				Promise->SetValue(Result.IsOk() ? UCommonUserSubsystem::ConvertOnlineServicesPrivilegeResult(ServicesPrivilege, Result.GetOkValue().PrivilegeResult)
												: ECommonUserPrivilegeResult::PlatformFailure);
			}
		});
	return Future;
}

void ULocalUserInfo::UserCanCrossPlay(EPrivilegeCheckResult& privilegeResult) const
{
	// Decided by the title-file flag alone. The queried cross-play answer is available through
	// GetPrivilegeResult.
	privilegeResult = bCrossplayDisabledByTitleFile ? EPrivilegeCheckResult::PCR_NoPrivilege : EPrivilegeCheckResult::PCR_HasPrivilege;
}

void ULocalUserInfo::UserCanSeeUGC(EPrivilegeCheckResult& privilegeResult) const
{
	privilegeResult = EPrivilegeCheckResult::PCR_HasPrivilege;
}

void ULocalUserInfo::UserHasNoTextCommunicationRestrictions(EPrivilegeCheckResult& privilegeResult) const
{
	privilegeResult = EPrivilegeCheckResult::PCR_HasPrivilege;
}

void ULocalUserInfo::UserHasPrivilegeGeneric(EUserPrivileges Privilege, EPrivilegeCheckResult& privilegeResult) const
{
	privilegeResult = EPrivilegeCheckResult::PCR_HasPrivilege;
}

UOnlinePrivilegeObserver* ULocalUserInfo::GetPrivilegeObserverForSession(const USessionDefinition* SessionDefinition) const
{
	for (const FTrackedSessionDefinition& Tracked : TrackedSessionDefinitions)
	{
		// Matches by object identity, so an equal copy of a definition is not found. The first
		// match wins.
		if (Tracked.SessionDefinition == SessionDefinition)
		{
			return Tracked.PrivilegeObserver.Get();
		}
	}
	// Null can mean an untracked definition or a tracked one without an observer, so callers have
	// to handle it either way.
	return nullptr;
}
