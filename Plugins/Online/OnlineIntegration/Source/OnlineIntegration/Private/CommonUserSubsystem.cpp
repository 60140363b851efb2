/*
 * Keeps the local users, maps online accounts to backend links and online users, and runs sign-in
 * sequences one at a time. Initialize binds the backends' events; their handlers find the local
 * user and pass the event on. Accounts resolve through BackendLinksByAccountId and then
 * OnlineUsersByBackendLink, with KnownOnlineUsers as a shortcut that has to be dropped when either
 * mapping changes. Answers still outstanding sit as promises in maps that Deinitialize settles.
 * Gameplay events become stat updates, and the resulting change events refresh the aggregated
 * stats.
 */
#include "CommonUserSubsystem.h"

#include "AvatarDecoding.h"
#include "ChimewellSubsystem.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserTags.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Texture2D.h"
#include "GameFramework/PlayerController.h"
#include "GameplayEvent.h"
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"
#include "HAL/IConsoleManager.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAuthenticationSequence.h"
#include "OnlineCallJoin.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationStatePrivate.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "OnlinePrivilegeObserver.h"
#include "OnlineUserBackendLinkPrivate.h"
#include "CommonSessionTags.h"
#include "OnlineFriend.h"
#include "OnlineUserInfoPrivate.h"
#include "OnlineUserRegistryExtension.h"
#include "SessionDefinition.h"
#include "User/AggregatedOnlineStats.h"

using namespace UE::Online;

// Read once per RefreshFriends call. When it is true the refresh drops the session and online-user
// mappings and queries the friend lists again, instead of fetching sessions for the friends
// already known.
static TAutoConsoleVariable<bool> CVarForceFriendSessionRefreshOnAllBackends(
	TEXT("online.ForceFriendSessionRefreshOnAllBackends"),
	false,
	TEXT("Forces the Friend Refresh routine to not skip over Backends with inadequate Online Trait Tags when updating friend sessions "));

IMPLEMENT_UCLASS(UCommonUserSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("OnLocalUserFailedSessionJoin", &UCommonUserSubsystem::OnLocalUserFailedSessionJoin, CPF_BlueprintAssignable);
	Builder.Property("OnLocalUserQueriesJoinCrossplay", &UCommonUserSubsystem::OnLocalUserQueriesJoinCrossplay, CPF_BlueprintAssignable);
	Builder.Property("mOnEOSLoginProcessUpdated", &UCommonUserSubsystem::mOnEOSLoginProcessUpdated, CPF_BlueprintAssignable);
	Builder.Property("mOnOnlineTelemetryUpdated", &UCommonUserSubsystem::mOnOnlineTelemetryUpdated, CPF_BlueprintAssignable);
	Builder.Property("LocalUserInfos", &UCommonUserSubsystem::LocalUserInfos);
	Builder.Property("AuthenticationSequenceQueue", &UCommonUserSubsystem::AuthenticationSequenceQueue);
	Builder.Property("PendingAuthenticationSequence", &UCommonUserSubsystem::PendingAuthenticationSequence);
	// UserBackendLinks and OnlineUsers list the objects the registry creates, which keeps them
	// reachable for the garbage collector. The look-up maps BackendLinksByAccountId and
	// OnlineUsersByBackendLink hold raw pointers and are not registered here, so a new link or
	// user must be added to these lists as well.
	Builder.Property("UserBackendLinks", &UCommonUserSubsystem::UserBackendLinks);
	Builder.Property("OnlineUsers", &UCommonUserSubsystem::OnlineUsers);
	Builder.Property("RegistryExtensions", &UCommonUserSubsystem::RegistryExtensions);

	Builder.Function("SetMaxLocalPlayers", &UCommonUserSubsystem::SetMaxLocalPlayers, FUNC_BlueprintCallable);
	Builder.Function("GetMaxLocalPlayers", &UCommonUserSubsystem::GetMaxLocalPlayers, FUNC_BlueprintPure);
	Builder.Function("GetNumLocalPlayers", &UCommonUserSubsystem::GetNumLocalPlayers, FUNC_BlueprintPure);
	Builder.Function("TryToInitializeUser", &UCommonUserSubsystem::TryToInitializeUser, FUNC_BlueprintCallable);
	Builder.Function("ListenForLoginKeyInput", &UCommonUserSubsystem::ListenForLoginKeyInput, FUNC_BlueprintCallable);
	Builder.Function("TryToLogOutUser", &UCommonUserSubsystem::TryToLogOutUser, FUNC_BlueprintCallable);
	Builder.Function("WhenLocalUserInfoIsCreated", &UCommonUserSubsystem::WhenLocalUserInfoIsCreated, FUNC_BlueprintCallable);
	Builder.Function("ShouldWaitForStartInput", &UCommonUserSubsystem::ShouldWaitForStartInput, FUNC_BlueprintPure);
	Builder.Function("GetUserInfoForLocalPlayerIndex", &UCommonUserSubsystem::GetUserInfoForLocalPlayerIndex, FUNC_BlueprintCallable);
	Builder.Function("GetUserInfoForPlatformUser", &UCommonUserSubsystem::GetUserInfoForPlatformUser, FUNC_BlueprintCallable);
	Builder.Function("GetUserInfoForLocalPlayer", &UCommonUserSubsystem::GetUserInfoForLocalPlayer, FUNC_BlueprintCallable);
	Builder.Function("GetUserInfoForInputDevice", &UCommonUserSubsystem::GetUserInfoForInputDevice, FUNC_BlueprintCallable);
	Builder.Function("GetUserInfoForControllerId", &UCommonUserSubsystem::GetUserInfoForControllerId, FUNC_BlueprintCallable);
	Builder.Function("GetAccountIdStringForUserBackend", &UCommonUserSubsystem::GetAccountIdStringForUserBackend, FUNC_BlueprintCallable);
	Builder.Function("CreateAuthenticationSequence", &UCommonUserSubsystem::CreateAuthenticationSequence, FUNC_BlueprintCallable);
	Builder.Function("EnqueueAuthenticationSequence", &UCommonUserSubsystem::EnqueueAuthenticationSequence, FUNC_BlueprintCallable);
	Builder.Function("IsProcessingAuthenticationSequences", &UCommonUserSubsystem::IsProcessingAuthenticationSequences, FUNC_BlueprintCallable);
	Builder.Function("AuthenticationSequenceFinished", &UCommonUserSubsystem::AuthenticationSequenceFinished);
	Builder.Function("RefreshFriends", &UCommonUserSubsystem::RefreshFriends, FUNC_BlueprintCallable);
}

namespace
{
	IPlatformInputDeviceMapper& InputDeviceMapper()
	{
		return IPlatformInputDeviceMapper::Get();
	}

	// The queue stores the base operation type, so this check stands in front of the later cast.
	// Null, an object marked for destruction and another kind of operation fail alike.
	bool IsValidAuthenticationSequence(const UOnlineAsyncOperation* Operation)
	{
		return IsValid(Operation) && Operation->IsA<UOnlineAuthenticationSequence>();
	}

	// Everything but Connected reads as NotConnected. CacheConnectionStatus uses this for the
	// previous status in the event it builds.
	EOnlineServicesConnectionStatus ToServicesStatus(EOnlineBackendConnectionStatus Status)
	{
		return Status == EOnlineBackendConnectionStatus::Connected ? EOnlineServicesConnectionStatus::Connected : EOnlineServicesConnectionStatus::NotConnected;
	}
}

// Start-up and shut-down -----------------------------------------------------------------------

void UCommonUserSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	// The integration subsystem must be up first, because BindDelegates at the end of this method
	// walks the backends of its state.
	Collection.InitializeDependency(UOnlineIntegrationSubsystem::StaticClass());
	if (UChimewellSubsystem* Chimewell = Collection.InitializeDependency<UChimewellSubsystem>())
	{
		Chimewell->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateUObject(this, &UCommonUserSubsystem::OnGameplayEventTriggered));
	}
	// Deinitialize takes this binding off again; the device mapper is a global object and lives
	// longer than this subsystem.
	InputDeviceMapper().GetOnInputDeviceConnectionChange().AddUObject(this, &UCommonUserSubsystem::HandleInputDeviceConnectionChanged);
	// The limit until the game sets another one. With it TryToInitializeUser accepts the indices 0
	// to 3.
	SetMaxLocalPlayers(4);
	const UGameInstance* GameInstance = GetGameInstance();
	// TryToInitializeUser reads this flag: on a dedicated server it skips the test that the index
	// belongs to an existing local player unless a new one may be created.
	bIsDedicatedServerInstance = GameInstance && GameInstance->IsDedicatedServerInstance();
	BindDelegates();
}

// Settles what is still waiting, in this order: authentication sequences, user-info parts,
// privilege queries, online-user resolves. The queue and the maps are moved to locals and the
// members emptied before anything is answered, because a continuation can run inside SetValue and
// call back into this subsystem while a member is being walked.
void UCommonUserSubsystem::Deinitialize()
{
	InputDeviceMapper().GetOnInputDeviceConnectionChange().RemoveAll(this);

	// Sequences under way or queued end cancelled, so that whoever waits on one hears of it; no
	// frame comes any more to let them finish. The queue is taken first: the pending sequence's
	// finish must not start the next one.
	TArray<TObjectPtr<UOnlineAsyncOperation>> Queued = std::move(AuthenticationSequenceQueue);
	AuthenticationSequenceQueue.Empty();
	if (UOnlineAsyncOperation* Pending = PendingAuthenticationSequence.Get())
	{
		// The strong reference keeps the sequence alive while its cancel runs listeners, since
		// AuthenticationSequenceFinished may clear the pending slot in the middle of it.
		const TStrongObjectPtr<UOnlineAsyncOperation> Keep(Pending);
		Pending->Cancel();
	}
	PendingAuthenticationSequence = nullptr;
	for (const TObjectPtr<UOnlineAsyncOperation>& Sequence : Queued)
	{
		if (IsValid(Sequence.Get()))
		{
			Sequence->Cancel();
		}
	}

	// Emptied after the cancels, so that a listener of a cancelled sequence can still look up its
	// user, and before the promises below are answered, whose continuations find no local user any
	// more.
	LocalUserInfos.Empty();

	// The services drop the calls still running at shutdown: their queries end unsucceeded now
	// rather than never. Taken out first, since a listener may query again.
	TMap<const TPromise<bool>*, TSharedPtr<TPromise<bool>>> Unanswered = std::move(UnansweredUserInfoParts);
	UnansweredUserInfoParts.Empty();
	PendingUserInfoQueries.Empty();
	for (auto& Pair : Unanswered)
	{
		// A promise can be set just once, so a part that has been answered already is passed over.
		if (!Pair.Value->IsSet())
		{
			Pair.Value->SetValue(false);
		}
	}
	TMap<const TPromise<ECommonUserPrivilegeResult>*, TSharedPtr<TPromise<ECommonUserPrivilegeResult>>> UnansweredPrivileges = std::move(UnansweredPrivilegeQueries);
	UnansweredPrivilegeQueries.Empty();
	for (auto& Pair : UnansweredPrivileges)
	{
		if (!Pair.Value->IsSet())
		{
			// Waiters for a privilege get PlatformFailure, the same result that
			// ConvertOnlineServicesPrivilegeResult gives for a failure it has no closer match for.
			Pair.Value->SetValue(ECommonUserPrivilegeResult::PlatformFailure);
		}
	}
	// An extension's answer may never come now: its waiters get nobody.
	TMap<FAccountId, TArray<TPromise<UOnlineUserInfo*>>> UnansweredResolves = std::move(PendingOnlineUserResolves);
	PendingOnlineUserResolves.Empty();
	for (auto& Pair : UnansweredResolves)
	{
		for (TPromise<UOnlineUserInfo*>& Promise : Pair.Value)
		{
			Promise.SetValue(nullptr);
		}
	}
}

// Local users ---------------------------------------------------------------------------------

void UCommonUserSubsystem::SetMaxLocalPlayers(int32 InMaxLocalPLayers)
{
	// Zero or a negative limit is ignored and the previous one stays. Lowering the limit removes
	// no existing user here; it is tested when TryToInitializeUser gets its next request.
	if (InMaxLocalPLayers <= 0)
	{
		return;
	}
	MaxLocalPlayers = InMaxLocalPLayers;
	const UGameInstance* GameInstance = GetGameInstance();
	// Without a viewport client the limit still holds for TryToInitializeUser, and just the
	// split-screen setting is left out.
	if (UGameViewportClient* ViewportClient = GameInstance ? GameInstance->GetGameViewportClient() : nullptr)
	{
		ViewportClient->SetMaxSplitscreenPlayers(MaxLocalPlayers);
	}
}

int32 UCommonUserSubsystem::GetNumLocalPlayers() const
{
	const UGameInstance* GameInstance = GetGameInstance();
	// Without a game instance the answer is 1, so TryToInitializeUser still accepts index 0, and
	// index 1 if the request may create a player.
	return GameInstance ? GameInstance->GetNumLocalPlayers() : 1;
}

// Validates the request, completes controller, device and platform user from one another, and then
// finds or creates the record for the index. It starts no login itself: it writes device, platform
// user and guest flag and returns the record. The refusals come before CreateLocalUserInfo, so a
// refused request returns null and leaves no new record behind.
ULocalUserInfo* UCommonUserSubsystem::TryToInitializeUser(FCommonUserInitializeParams Params)
{
	const int32 NumLocalPlayers = GetNumLocalPlayers();
	// A negative index is refused on a dedicated server too: it names no local player.
	if (Params.LocalPlayerIndex < 0 || (!bIsDedicatedServerInstance && !Params.bCanCreateNewLocalPlayer && Params.LocalPlayerIndex >= NumLocalPlayers))
	{
		UE_LOG(LogCommonUser, Error, "TryToInitializeUser %d failed with current %d and max %d, invalid index", Params.LocalPlayerIndex, NumLocalPlayers, MaxLocalPlayers);
		return nullptr;
	}
	// Indices are filled without gaps. With 2 local players and a maximum of 4, index 2 passes and
	// index 3 is refused; with 4 players index 4 passes the first test but fails the second.
	if (Params.LocalPlayerIndex > NumLocalPlayers || Params.LocalPlayerIndex >= MaxLocalPlayers)
	{
		UE_LOG(LogCommonUser, Error, "TryToInitializeUser %d failed with current %d and max %d, can only create in order up to max players", Params.LocalPlayerIndex, NumLocalPlayers, MaxLocalPlayers);
		return nullptr;
	}

	// A ControllerId of -1 means none was given. The remap runs when the device or the platform
	// user is missing and takes both by reference, so a value that was given next to a missing one
	// may be replaced too.
	if (Params.ControllerId != -1 && (!Params.PrimaryInputDevice.IsValid() || !Params.PlatformUser.IsValid()))
	{
		InputDeviceMapper().RemapControllerIdToPlatformUserAndDevice(Params.ControllerId, Params.PlatformUser, Params.PrimaryInputDevice);
	}
	// Whichever of device and platform user is still missing is derived from the other. When both
	// are missing neither branch runs, and the values come from the user record further down.
	if (!Params.PrimaryInputDevice.IsValid() && Params.PlatformUser.IsValid())
	{
		Params.PrimaryInputDevice = GetPrimaryInputDeviceForPlatformUser(Params.PlatformUser);
	}
	else if (Params.PrimaryInputDevice.IsValid() && !Params.PlatformUser.IsValid())
	{
		Params.PlatformUser = GetPlatformUserIdForInputDevice(Params.PrimaryInputDevice);
	}

	ULocalUserInfo* LocalUserInfo = GetUserInfoForLocalPlayerIndex(Params.LocalPlayerIndex);
	// The device may already belong to another user's record. If both records exist and differ,
	// the request is refused, so a device is not moved silently from one player to another.
	const ULocalUserInfo* LocalUserInfoForController = GetUserInfoForPlatformUser(GetPlatformUserIdForInputDevice(Params.PrimaryInputDevice));
	if (LocalUserInfo && LocalUserInfoForController && LocalUserInfo != LocalUserInfoForController)
	{
		UE_LOG(LogCommonUser, Error, "TryToInitializeUser %d failed because controller %d is already assigned to player %d",
			Params.LocalPlayerIndex, Params.PrimaryInputDevice.GetId(), LocalUserInfoForController->LocalPlayerIndex);
		return nullptr;
	}
	if (Params.LocalPlayerIndex == 0 && Params.bCanUseGuestLogin)
	{
		UE_LOG(LogCommonUser, Error, "TryToInitializeUser failed because player 0 cannot be a guest");
		return nullptr;
	}

	if (!LocalUserInfo)
	{
		// Creation already notifies listeners. At that moment the record holds the mapper's
		// default device and platform user for the index; the values of this request are written
		// at the end of this method.
		LocalUserInfo = CreateLocalUserInfo(Params.LocalPlayerIndex);
		if (!LocalUserInfo)
		{
			return nullptr;
		}
	}
	// What the request leaves none keeps the user's value, also the one a new user was made
	// with: a user without a platform user would hear none of its logins.
	if (!Params.PrimaryInputDevice.IsValid())
	{
		Params.PrimaryInputDevice = LocalUserInfo->PrimaryInputDevice;
	}
	if (!Params.PlatformUser.IsValid())
	{
		Params.PlatformUser = LocalUserInfo->PlatformUser;
	}

	LocalUserInfo->PrimaryInputDevice = Params.PrimaryInputDevice;
	LocalUserInfo->PlatformUser = Params.PlatformUser;
	LocalUserInfo->bCanBeGuest = Params.bCanUseGuestLogin;
	return LocalUserInfo;
}

// Builds a record in a fixed order: identity, backend links, entry in LocalUserInfos, listeners,
// and last the session definitions. An index that is already taken gives null, which keeps one
// record per index. The privilege observers are attached after the creation listeners have run, so
// a listener must not count on TrackedSessionDefinitions being filled.
ULocalUserInfo* UCommonUserSubsystem::CreateLocalUserInfo(int32 LocalPlayerIndex)
{
	if (LocalUserInfos.Contains(LocalPlayerIndex))
	{
		return nullptr;
	}

	ULocalUserInfoPrivate* NewUser = NewObject<ULocalUserInfoPrivate>(this);
	UOnlineUserInfoPrivate* OnlineUser = NewUser->GetOnlineUserInfoPrivate();
	NewUser->LocalPlayerIndex = LocalPlayerIndex;
	// Defaults that TryToInitializeUser may overwrite. The local player index serves as the user
	// index: player 1 starts with the mapper's platform user for index 1 and that user's primary
	// device.
	NewUser->PlatformUser = InputDeviceMapper().GetPlatformUserForUserIndex(LocalPlayerIndex);
	NewUser->PrimaryInputDevice = InputDeviceMapper().GetPrimaryInputDeviceForUser(NewUser->PlatformUser);

	const UOnlineIntegrationSubsystem* OnlineIntegration = GetOnlineIntegration();
	UOnlineIntegrationState* State = OnlineIntegration ? OnlineIntegration->GetOnlineIntegrationState() : nullptr;
	if (State && OnlineUser)
	{
		for (const TObjectPtr<UOnlineIntegrationBackend>& Backend : State->GetBackendList())
		{
			UOnlineUserBackendLinkPrivate* Link = NewObject<UOnlineUserBackendLinkPrivate>(NewUser);
			Link->SetOnlineBackend(Backend.Get());
			OnlineUser->AddBackendLink(Link);
			// Mapped by link and not by account, as the new link has been given no account id
			// here. HandleAuthLoginStatusChanged enters the account once the user has logged in on
			// the backend.
			OnlineUsersByBackendLink.Add(Link, OnlineUser);
		}
		// The links were added in the order of the state's backend list, and the online user's
		// entries 0 and 1 take the two roles. Reordering that list therefore changes which backend
		// is primary.
		NewUser->SetPrimaryAndSecondaryBackends(OnlineUser->GetBackendByIndex(0), OnlineUser->GetBackendByIndex(1));
	}

	// Entered before the listeners run, so a look-up or a WhenLocalUserInfoIsCreated call made by
	// one of them finds this user instead of waiting for a creation that has already happened.
	LocalUserInfos.Add(LocalPlayerIndex, NewUser);

	FOnLocalUserInfoCreatedEvent Waiting;
	// The one-time waiters are taken out of the map before they run, so they are told once and a
	// listener can register again. They hear of the user before the standing listeners of
	// OnLocalUserInfoCreatedEvent do.
	if (PendingLocalUserInfoCreatedDelegates.RemoveAndCopyValue(LocalPlayerIndex, Waiting))
	{
		Waiting.Broadcast(NewUser);
	}
	OnLocalUserInfoCreatedEvent.Broadcast(NewUser);

	if (LocalPlayerIndex == 0)
	{
		if (UOnlineIntegrationStatePrivate* PrivateState = Cast<UOnlineIntegrationStatePrivate>(State))
		{
			PrivateState->SetFirstUserInfo(NewUser);
		}
	}

	if (State)
	{
		// A copy: an observer's start-up must not be able to change the list under us.
		const TArray<TObjectPtr<USessionDefinition>> Definitions = State->GetSessionDefinitions();
		for (const TObjectPtr<USessionDefinition>& Definition : Definitions)
		{
			// The set is fixed at this point: a session definition that the state gains later gets
			// no observer from this loop.
			UOnlinePrivilegeObserver* Observer = NewObject<UOnlinePrivilegeObserver>(NewUser);
			Observer->Initialize(NewUser, Definition.Get());
			FTrackedSessionDefinition Tracked;
			Tracked.SessionDefinition = Definition;
			Tracked.PrivilegeObserver = Observer;
			NewUser->TrackedSessionDefinitions.Add(std::move(Tracked));
		}
	}
	return NewUser;
}

// Refuses without a game instance, when player 0 is to be destroyed, and for an index without a
// record; otherwise the answer is true. The method leaves the record in LocalUserInfos even when
// it removes the engine's local player, so a later TryToInitializeUser for the index reuses that
// record and its links.
bool UCommonUserSubsystem::TryToLogOutUser(int32 LocalPlayerIndex, bool bDestroyPlayer)
{
	UGameInstance* GameInstance = GetGameInstance();
	if (!GameInstance)
	{
		return false;
	}
	if (LocalPlayerIndex == 0 && bDestroyPlayer)
	{
		UE_LOG(LogCommonUser, Error, "TryToLogOutUser cannot destroy player 0");
		return false;
	}
	const ULocalUserInfo* LocalUserInfo = GetUserInfoForLocalPlayerIndex(LocalPlayerIndex);
	if (!LocalUserInfo)
	{
		UE_LOG(LogCommonUser, Warning, "TryToLogOutUser failed to log out user %i because they are not logged in", LocalPlayerIndex);
		return false;
	}
	const FPlatformUserId PlatformUser = LocalUserInfo->PlatformUser;
	if (IsRealPlatformUser(PlatformUser))
	{
		UE_LOG(LogCommonUser, Log, "TryToLogOutUser succeeded for real platform user %d", PlatformUser.GetInternalId());
		LogOutLocalUser(PlatformUser);
	}
	if (bDestroyPlayer)
	{
		if (ULocalPlayer* ExistingPlayer = GameInstance->FindLocalPlayerFromPlatformUserId(PlatformUser))
		{
			GameInstance->RemoveLocalPlayer(ExistingPlayer);
		}
	}
	return true;
}

void UCommonUserSubsystem::LogOutLocalUser(FPlatformUserId PlatformUser)
{
}

// Wraps the Blueprint delegate in a native one, so that both kinds share one waiting list.
// ExecuteIfBound covers a target that has gone by the time the user is created.
void UCommonUserSubsystem::WhenLocalUserInfoIsCreated(FOnLocalUserInfoCreated Delegate, int32 PlayerIndex)
{
	WhenLocalUserInfoIsCreated_Native(FOnLocalUserInfoCreatedNative::CreateLambda([Delegate = std::move(Delegate)](ULocalUserInfo* UserInfo)
	{
		Delegate.ExecuteIfBound(UserInfo);
	}), PlayerIndex);
}

// If the user exists the delegate runs before this method returns, so the caller must be ready for
// it. Otherwise it waits under its index until CreateLocalUserInfo calls it once. For news of
// users at whatever index, AddOnLocalUserInfoCreatedDelegate is the one to use.
void UCommonUserSubsystem::WhenLocalUserInfoIsCreated_Native(FOnLocalUserInfoCreatedNative Delegate, int32 PlayerIndex)
{
	if (const TObjectPtr<ULocalUserInfo>* Existing = LocalUserInfos.Find(PlayerIndex))
	{
		Delegate.ExecuteIfBound(Existing->Get());
		return;
	}
	PendingLocalUserInfoCreatedDelegates.FindOrAdd(PlayerIndex).Add(std::move(Delegate));
}

// Hears of users created from now on; those that already exist are not reported. The returned
// handle is what RemoveOnLocalUserInfoCreatedDelegate needs to end it.
FDelegateHandle UCommonUserSubsystem::AddOnLocalUserInfoCreatedDelegate(FOnLocalUserInfoCreatedNative Delegate)
{
	return OnLocalUserInfoCreatedEvent.Add(std::move(Delegate));
}

void UCommonUserSubsystem::RemoveOnLocalUserInfoCreatedDelegate(FDelegateHandle Handle)
{
	if (Handle.IsValid())
	{
		OnLocalUserInfoCreatedEvent.Remove(Handle);
	}
}

// Platform-user mapping ------------------------------------------------------------------------

bool UCommonUserSubsystem::IsRealPlatformUserIndex(int32 PlatformUserIndex) const
{
	return PlatformUserIndex >= 0;
}

// On a platform with the single-online-user trait just the primary platform user counts as real.
// GetUserInfoForPlatformUser then gives null for the others, even if a record holds their id, and
// so do the look-ups built on it. Elsewhere a valid id is enough.
bool UCommonUserSubsystem::IsRealPlatformUser(FPlatformUserId PlatformUser) const
{
	if (!PlatformUser.IsValid())
	{
		return false;
	}
	const UOnlineIntegrationSubsystem* OnlineIntegration = GetOnlineIntegration();
	if (OnlineIntegration && OnlineIntegration->HasTraitTag(FCommonUserTags::Platform_Trait_SingleOnlineUser))
	{
		return PlatformUser == InputDeviceMapper().GetPrimaryPlatformUser();
	}
	return true;
}

FPlatformUserId UCommonUserSubsystem::GetPlatformUserIdForIndex(int32 PlatformUserIndex) const
{
	return InputDeviceMapper().GetPlatformUserForUserIndex(PlatformUserIndex);
}

int32 UCommonUserSubsystem::GetPlatformUserIndexForId(FPlatformUserId PlatformUser) const
{
	return InputDeviceMapper().GetUserIndexForPlatformUser(PlatformUser);
}

FPlatformUserId UCommonUserSubsystem::GetPlatformUserIdForInputDevice(FInputDeviceId InputDevice) const
{
	return InputDeviceMapper().GetUserForInputDevice(InputDevice);
}

FInputDeviceId UCommonUserSubsystem::GetPrimaryInputDeviceForPlatformUser(FPlatformUserId PlatformUser) const
{
	return InputDeviceMapper().GetPrimaryInputDeviceForUser(PlatformUser);
}

bool UCommonUserSubsystem::ShouldWaitForStartInput() const
{
	return false;
}

// Look-ups ------------------------------------------------------------------------------------

ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForLocalPlayerIndex(int32 LocalPlayerIndex) const
{
	const TObjectPtr<ULocalUserInfo>* Found = LocalUserInfos.Find(LocalPlayerIndex);
	return Found ? Found->Get() : nullptr;
}

ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForPlatformUser(FPlatformUserId PlatformUser) const
{
	if (!IsRealPlatformUser(PlatformUser))
	{
		return nullptr;
	}
	// A scan rather than a key look-up: the map is keyed by local player index, while the platform
	// user of a record can change with a later TryToInitializeUser.
	for (const auto& Pair : LocalUserInfos)
	{
		if (Pair.Value && Pair.Value->PlatformUser == PlatformUser)
		{
			return Pair.Value.Get();
		}
	}
	return nullptr;
}

ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForLocalPlayer(ULocalPlayer* LocalPlayer) const
{
	return IsValid(LocalPlayer) ? GetUserInfoForPlatformUser(LocalPlayer->GetPlatformUserId()) : nullptr;
}

ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForInputDevice(FInputDeviceId InputDevice) const
{
	return GetUserInfoForPlatformUser(GetPlatformUserIdForInputDevice(InputDevice));
}

ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForControllerId(int32 ControllerId) const
{
	// Both ids start as none. If the mapper leaves the platform user so,
	// GetUserInfoForPlatformUser rejects the invalid id and the answer is null.
	FPlatformUserId PlatformUser = PLATFORMUSERID_NONE;
	FInputDeviceId InputDevice = INPUTDEVICEID_NONE;
	InputDeviceMapper().RemapControllerIdToPlatformUserAndDevice(ControllerId, PlatformUser, InputDevice);
	return GetUserInfoForPlatformUser(PlatformUser);
}

// The account's services type picks the backend, and each local user's link on that backend is
// compared with the account. BackendLinksByAccountId is not asked, because it also holds links of
// remote players; an account that no local user's link carries gives null.
ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForAccountId(const FAccountId& AccountId) const
{
	const UOnlineIntegrationSubsystem* OnlineIntegration = GetOnlineIntegration();
	const UOnlineIntegrationBackend* Backend = OnlineIntegration ? OnlineIntegration->GetServiceProviderBackend(AccountId.GetOnlineServicesType()) : nullptr;
	if (!Backend)
	{
		return nullptr;
	}
	for (const auto& Pair : LocalUserInfos)
	{
		const ULocalUserInfo* User = Pair.Value.Get();
		const UOnlineUserBackendLink* Link = User ? User->GetUserBackend(Backend) : nullptr;
		if (Link && Link->GetAccountId() == AccountId)
		{
			return Pair.Value.Get();
		}
	}
	return nullptr;
}

FString UCommonUserSubsystem::GetAccountIdStringForUserBackend(const UOnlineUserBackendLink* BackendLink) const
{
	if (!BackendLink)
	{
		return FString("INVALID_ACCOUNTID");
	}
	return FOnlineIdRegistryRegistry::Get().ToLogString(BackendLink->GetAccountId());
}

UOnlineIntegrationSubsystem* UCommonUserSubsystem::GetOnlineIntegration() const
{
	// Cached: the registry asks on every look-up, and the core subsystem outlives this one.
	if (UOnlineIntegrationSubsystem* Cached = CachedOnlineIntegration.Get())
	{
		return Cached;
	}
	// A null result is stored as well, but it fails the test above, so the subsystem is searched
	// for again on the next call.
	UOnlineIntegrationSubsystem* OnlineIntegration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	CachedOnlineIntegration = OnlineIntegration;
	return OnlineIntegration;
}

FString UCommonUserSubsystem::PlatformUserIdToString(FPlatformUserId PlatformUser)
{
	if (PlatformUser == PLATFORMUSERID_NONE)
	{
		return FString("None");
	}
	return FString::Printf("%d", PlatformUser.GetInternalId());
}

// Login keys ----------------------------------------------------------------------------------

void UCommonUserSubsystem::ListenForLoginKeyInput(TArray<FKey> AnyUserKeys, TArray<FKey> NewUserKeys, FCommonUserInitializeParams Params)
{
	const UGameInstance* GameInstance = GetGameInstance();
	UGameViewportClient* ViewportClient = GameInstance ? GameInstance->GetGameViewportClient() : nullptr;
	if (!ViewportClient)
	{
		return;
	}

	// Whether we are listening is read from the key lists, so both values must be worked out
	// before the lists are overwritten below. The viewport's handler is saved and replaced just on
	// the change from no keys to some. If a call that merely swaps keys saved it again,
	// SavedInputKeyOverride would hold our own handler and OverrideInputKeyForLogin would call
	// itself without end.
	const bool bWasListening = !AnyUserLoginKeys.IsEmpty() || !NewUserLoginKeys.IsEmpty();
	const bool bShouldListen = !AnyUserKeys.IsEmpty() || !NewUserKeys.IsEmpty();
	if (bShouldListen && !bWasListening)
	{
		SavedInputKeyOverride = ViewportClient->OnOverrideInputKey();
		ViewportClient->OnOverrideInputKey() = FOverrideInputKeyHandler::CreateUObject(this, &UCommonUserSubsystem::OverrideInputKeyForLogin);
	}
	else if (!bShouldListen && bWasListening)
	{
		// Two empty lists end the listening: the viewport gets back the handler it had before, and
		// the saved copy is released.
		ViewportClient->OnOverrideInputKey() = SavedInputKeyOverride;
		SavedInputKeyOverride.Unbind();
	}

	AnyUserLoginKeys = std::move(AnyUserKeys);
	NewUserLoginKeys = std::move(NewUserKeys);
	LoginKeyParams = bShouldListen ? Params : FCommonUserInitializeParams();
}

// Handles a press of one of AnyUserLoginKeys by a known user who is not logged in on the platform
// backend. The press runs TryToInitializeUser, and its success decides whether the key is
// consumed. Other input goes on to the handler that was installed before ours, or counts as not
// handled if there was none, so keys of no interest here keep working.
bool UCommonUserSubsystem::OverrideInputKeyForLogin(FInputKeyEventArgs& EventArgs)
{
	const ULocalUserInfo* LocalUserInfo = GetUserInfoForPlatformUser(GetPlatformUserIdForInputDevice(EventArgs.InputDevice));
	if (EventArgs.Event == IE_Pressed && LocalUserInfo && LocalUserInfo->LocalPlayerIndex != -1 && AnyUserLoginKeys.Contains(EventArgs.Key))
	{
		const UOnlineIntegrationSubsystem* OnlineIntegration = GetOnlineIntegration();
		const UOnlineIntegrationState* State = OnlineIntegration ? OnlineIntegration->GetOnlineIntegrationState() : nullptr;
		const UOnlineIntegrationBackend* PlatformBackend = State ? State->GetPlatformBackend() : nullptr;
		if (LocalUserInfo->GetLoginStatusForBackend(PlatformBackend) != ECommonUserLoginStatus::LoggedIn)
		{
			// Works on a copy, so that the index and device of one press do not stick to the
			// stored parameters. If those hold no platform user, TryToInitializeUser derives it
			// from this device.
			FCommonUserInitializeParams Params = LoginKeyParams;
			Params.LocalPlayerIndex = LocalUserInfo->LocalPlayerIndex;
			Params.PrimaryInputDevice = EventArgs.InputDevice;
			return TryToInitializeUser(Params) != nullptr;
		}
	}
	return SavedInputKeyOverride.IsBound() ? SavedInputKeyOverride.Execute(EventArgs) : false;
}

// Events for the game ---------------------------------------------------------------------

void UCommonUserSubsystem::NotifyUserJoinFailure(ULocalUserInfo* User, EUserJoinSessionFailureReason Reason)
{
	OnLocalUserFailedSessionJoin.Broadcast(User, Reason);
}

// The callbacks are set before the broadcast, since a listener may confirm or deny inside it.
// Nothing here keeps a reference to the query, so a listener that answers later has to hold it.
// With no listener bound neither callback is called from here.
void UCommonUserSubsystem::QueryUserTryJoinCrossplay(ULocalUserInfo* User, FOnlineCrossplayConfirmationCallback&& OnConfirm, FOnlineCrossplayConfirmationCallback&& OnDeny)
{
	UOnlineCrossplayConfirmationQuery* Query = NewObject<UOnlineCrossplayConfirmationQuery>(this);
	Query->SetCallbacks(std::move(OnConfirm), std::move(OnDeny));
	OnLocalUserQueriesJoinCrossplay.Broadcast(User, Query);
}

void UCommonUserSubsystem::HandleInputDeviceConnectionChanged(EInputDeviceConnectionState NewConnectionState, FPlatformUserId PlatformUserId, FInputDeviceId InputDeviceId)
{
	// A connection change is logged and nothing more: the PrimaryInputDevice of a user record
	// stays as it is.
	UE_LOG(LogCommonUser, Log, "Controller connection changed - UserIdx:%d, UserID:%s, Connected:%d",
		InputDeviceId.GetId(), *PlatformUserIdToString(PlatformUserId), NewConnectionState == EInputDeviceConnectionState::Connected ? 1 : 0);
}

// Online-user registry ------------------------------------------------------------------------

UOnlineUserBackendLink* UCommonUserSubsystem::GetOrCreateBackendLink(const FAccountId& AccountId)
{
	// A known account is the common case: its link was made on the backend that serves the
	// account's services type, and the set of backends never changes.
	UOnlineUserBackendLink* const* Existing = BackendLinksByAccountId.Find(AccountId);
	// The raw pointer in the map is usable as long as the link's backend is still valid; otherwise
	// the backend is looked up afresh below.
	if (Existing && *Existing && IsValid((*Existing)->GetOnlineBackend()))
	{
		return *Existing;
	}
	// Reached for an unknown account and for a link that failed the test above. Without a backend
	// that serves the account's services type the answer is null, and nothing is registered.
	const UOnlineIntegrationSubsystem* OnlineIntegration = GetOnlineIntegration();
	UOnlineIntegrationBackend* Backend = OnlineIntegration ? OnlineIntegration->GetServiceProviderBackend(AccountId.GetOnlineServicesType()) : nullptr;
	if (!IsValid(Backend))
	{
		return nullptr;
	}
	// The account was known although its link failed the first test. Since a backend serves the
	// account, the registered link is returned instead of making a second one for the same
	// account.
	if (Existing)
	{
		return *Existing;
	}

	UOnlineUserBackendLinkPrivate* Link = NewObject<UOnlineUserBackendLinkPrivate>(this);
	Link->SetOnlineBackend(Backend);
	Link->SetAccountId(AccountId);
	// Registered before the extensions are told, so an extension that asks for the same account
	// from its callback gets this link and does not create another.
	BackendLinksByAccountId.Add(AccountId, Link);
	UserBackendLinks.Add(Link);
	// By index, on a copy of each entry: an extension may register another while it is told.
	for (int32 Index = 0; Index < RegistryExtensions.Num(); ++Index)
	{
		const TScriptInterface<IOnlineUserRegistryExtension> Extension = RegistryExtensions[Index];
		if (IsValid(Extension.GetObject()) && Extension.GetInterface())
		{
			Extension->UserBackendLinkInitialized(Link);
		}
	}
	return Link;
}

UOnlineUserBackendLink* UCommonUserSubsystem::FindBackendLink(const FAccountId& AccountId) const
{
	UOnlineUserBackendLink* const* Found = BackendLinksByAccountId.Find(AccountId);
	return Found ? *Found : nullptr;
}

// Replaces the link the account had before, if there was one. The shortcut entry goes with it,
// because it may still name the old link and that link's user.
void UCommonUserSubsystem::RegisterAccountIdToBackendLinkMapping(UOnlineUserBackendLink* BackendLink)
{
	if (IsValid(BackendLink) && BackendLink->GetAccountId().IsValid())
	{
		BackendLinksByAccountId.Add(BackendLink->GetAccountId(), BackendLink);
		KnownOnlineUsers.Remove(BackendLink->GetAccountId());
	}
}

// Tries three ways, cheapest first: the KnownOnlineUsers shortcut, then the registered link with
// the user mapped to it, then the full resolve that may ask extensions. The first two give a
// future that is already set. An account that no backend serves gives a null user, so callers must
// test the answer.
TFuture<UOnlineUserInfo*> UCommonUserSubsystem::ResolveOnlineUser(ULocalUserInfo* LocalUser, const FAccountId& AccountId)
{
	// A known account: one probe, and the checks that what it names still counts; anything else
	// takes the long way, which answers the same.
	if (const FKnownOnlineUserIndex::FEntry* Known = KnownOnlineUsers.Find(AccountId))
	{
		if (IsValid(Known->User) && IsValid(Known->Link) && IsValid(Known->Link->GetOnlineBackend()))
		{
			return MakeFulfilledFuture<UOnlineUserInfo*>(Known->User);
		}
	}
	UOnlineUserBackendLink* Link = GetOrCreateBackendLink(AccountId);
	if (!IsValid(Link))
	{
		return MakeFulfilledFuture<UOnlineUserInfo*>(nullptr);
	}
	// The link is the one registered for the account: a known user needs no further look-up of
	// the account.
	if (UOnlineUserInfo* KnownUser = FindMappedOnlineUser(Link))
	{
		// Entered just with a valid backend, because the shortcut above makes the same test and
		// would turn the entry down anyway.
		if (IsValid(Link->GetOnlineBackend()))
		{
			KnownOnlineUsers.Add(AccountId, Link, KnownUser);
		}
		return MakeFulfilledFuture<UOnlineUserInfo*>(KnownUser);
	}
	return ResolveOnlineUser(LocalUser, Link);
}

// The shortcut is filled from mapped links, so a link without a mapping cannot be named in it and
// a first mapping clears nothing. Remapping a link empties the whole shortcut, after which the
// accounts are entered again as they are resolved.
void UCommonUserSubsystem::ForgetKnownOnlineUsersOf(UOnlineUserBackendLink* Link)
{
	// Which accounts name the link is not at hand; remapping a link is rare.
	if (OnlineUsersByBackendLink.Contains(Link))
	{
		KnownOnlineUsers.Reset();
	}
}

// A mapped user that is no longer valid counts as not found, which lets the resolve create a new
// one in its place.
UOnlineUserInfo* UCommonUserSubsystem::FindMappedOnlineUser(UOnlineUserBackendLink* RegisteredLink) const
{
	UOnlineUserInfo* const* Mapped = OnlineUsersByBackendLink.Find(RegisteredLink);
	return Mapped && IsValid(*Mapped) ? *Mapped : nullptr;
}

// First looks at the link registered for the account, which need not be the one passed in, then
// joins a resolve that is already running, and creates a user after both have failed. The
// extensions are asked in the order they were registered, and the first one that gives a valid
// future decides. If none does, the newly created user is the answer.
TFuture<UOnlineUserInfo*> UCommonUserSubsystem::ResolveOnlineUser(ULocalUserInfo* LocalUser, UOnlineUserBackendLink* BackendLink)
{
	if (!IsValid(BackendLink))
	{
		UE_LOG(LogCommonUser, Error, "ResolveOnlineUser called without a valid backend link");
		return MakeFulfilledFuture<UOnlineUserInfo*>(nullptr);
	}
	const FAccountId AccountId = BackendLink->GetAccountId();

	UOnlineUserBackendLink* const* Known = BackendLinksByAccountId.Find(AccountId);
	if (Known && IsValid(*Known))
	{
		if (UOnlineUserInfo* KnownUser = FindMappedOnlineUser(*Known))
		{
			return MakeFulfilledFuture<UOnlineUserInfo*>(KnownUser);
		}
	}

	if (TArray<TPromise<UOnlineUserInfo*>>* Waiting = PendingOnlineUserResolves.Find(AccountId))
	{
		// A further caller gets a promise of its own in the waiting list. The extensions are not
		// asked again, and one answer serves the whole list.
		return Waiting->Emplace_GetRef().GetFuture();
	}

	// Created and mapped before the extensions are asked. When the link is the registered one for
	// its account, a second resolve in the meantime returns this user at once instead of waiting
	// for the extension.
	UOnlineUserInfo* NewUser = CreateOnlineUserForLink(BackendLink);
	for (int32 Index = 0; Index < RegistryExtensions.Num(); ++Index)
	{
		const TScriptInterface<IOnlineUserRegistryExtension> Extension = RegistryExtensions[Index];
		if (!IsValid(Extension.GetObject()) || !Extension.GetInterface())
		{
			continue;
		}
		TOptional<TFuture<UOnlineUserInfo*>> Answer = Extension->ResolveOnlineUser(LocalUser, BackendLink);
		// An unset answer passes the question on to the next extension. One that is set but holds
		// no valid future is logged and passed over as well, since nothing would ever come from
		// it.
		if (!Answer.IsSet())
		{
			continue;
		}
		if (!Answer->IsValid())
		{
			UE_LOG(LogCommonUser, Warning, "ResolveOnlineUser - registry extension %s answered without a future", *Extension.GetObject()->GetName());
			continue;
		}
		// The entry exists before the continuation is attached: an answer that is already there
		// runs it at once.
		TArray<TPromise<UOnlineUserInfo*>>& Waiting = PendingOnlineUserResolves.Add(AccountId);
		// The future is taken before the continuation is attached. If the answer is already there,
		// OnExtensionResolved removes the map entry inside Next; the Waiting reference is dead
		// after that, but Result remains good.
		TFuture<UOnlineUserInfo*> Result = Waiting.Emplace_GetRef().GetFuture();
		// Captures a weak pointer and the account id, as the extension may answer after this
		// subsystem has gone. Deinitialize has settled the waiters by then.
		Answer->Next([WeakThis = TWeakObjectPtr<UCommonUserSubsystem>(this), AccountId](UOnlineUserInfo* ResolvedUser)
		{
			if (UCommonUserSubsystem* This = WeakThis.Get())
			{
				This->OnExtensionResolved(AccountId, ResolvedUser);
			}
		});
		return Result;
	}
	return MakeFulfilledFuture<UOnlineUserInfo*>(NewUser);
}

void UCommonUserSubsystem::OnExtensionResolved(const FAccountId& AccountId, UOnlineUserInfo* OnlineUser)
{
	// Take the waiters out first: a waiter's continuation may resolve this account again, which
	// must start afresh rather than join a list that is being emptied.
	TArray<TPromise<UOnlineUserInfo*>>* Found = PendingOnlineUserResolves.Find(AccountId);
	// No entry means the waiters have been answered before, as Deinitialize does. The late answer
	// is then dropped.
	if (!Found)
	{
		return;
	}
	TArray<TPromise<UOnlineUserInfo*>> Waiting = std::move(*Found);
	PendingOnlineUserResolves.Remove(AccountId);
	for (TPromise<UOnlineUserInfo*>& Promise : Waiting)
	{
		// The extension's answer is handed on as it is, null included; the user created before the
		// extension was asked is not put in its place.
		Promise.SetValue(OnlineUser);
	}
}

UOnlineUserInfo* UCommonUserSubsystem::GetOnlineUser(const FAccountId& AccountId) const
{
	UOnlineUserBackendLink* Link = FindBackendLink(AccountId);
	if (!IsValid(Link))
	{
		return nullptr;
	}
	UOnlineUserInfo* const* Found = OnlineUsersByBackendLink.Find(Link);
	return Found ? *Found : nullptr;
}

UOnlineUserInfo* UCommonUserSubsystem::CreateOnlineUserForLink(UOnlineUserBackendLink* BackendLink)
{
	if (!IsValid(BackendLink))
	{
		UE_LOG(LogCommonUser, Error, "CreateOnlineUserForLink called without a valid backend link");
		return nullptr;
	}
	UOnlineUserInfoPrivate* OnlineUser = NewObject<UOnlineUserInfoPrivate>(this);
	OnlineUsers.Add(OnlineUser);
	OnlineUser->AddBackendLink(BackendLink);
	// Must come before the Add below. The method tests whether the link was mapped until now;
	// after the Add that would be true for a first mapping too, and the shortcut would be emptied
	// for nothing.
	ForgetKnownOnlineUsersOf(BackendLink);
	OnlineUsersByBackendLink.Add(BackendLink, OnlineUser);
	return OnlineUser;
}

// The order of registration is the order in which extensions hear of new links and are asked to
// resolve users. Registering the same extension again changes nothing, and links made earlier are
// not reported to a new one.
void UCommonUserSubsystem::RegisterExtension(TScriptInterface<IOnlineUserRegistryExtension> Extension)
{
	if (!IsValid(Extension.GetObject()) || !Extension.GetInterface())
	{
		UE_LOG(LogCommonUser, Error, "RegisterExtension called without an object implementing IOnlineUserRegistryExtension");
		return;
	}
	if (!RegistryExtensions.Contains(Extension))
	{
		RegistryExtensions.Add(std::move(Extension));
	}
}

// Puts two links under one online user. If Link1 has a user, Link2 joins it, even when Link2 had a
// user of its own; otherwise Link1 joins the user of Link2. With no user on either side nothing is
// changed, so one of the two must have been resolved before.
void UCommonUserSubsystem::RegisterBackendLinkConnection(UOnlineUserBackendLink* Link1, UOnlineUserBackendLink* Link2)
{
	if (!IsValid(Link1) || !IsValid(Link2))
	{
		UE_LOG(LogCommonUser, Error, "RegisterBackendLinkConnection called without two valid backend links");
		return;
	}
	UOnlineUserBackendLink* Joining = Link2;
	UOnlineUserInfoPrivate* OnlineUser = Cast<UOnlineUserInfoPrivate>(Link1->GetOnlineUser());
	if (!IsValid(OnlineUser))
	{
		Joining = Link1;
		OnlineUser = Cast<UOnlineUserInfoPrivate>(Link2->GetOnlineUser());
	}
	if (!IsValid(OnlineUser))
	{
		UE_LOG(LogCommonUser, Error, "RegisterBackendLinkConnection failed because neither backend link has an online user");
		return;
	}
	OnlineUser->AddBackendLink(Joining);
	ForgetKnownOnlineUsersOf(Joining);
	OnlineUsersByBackendLink.Add(Joining, OnlineUser);
}

// Starts an avatar query and an info query for one account, each with its own promise, and joins
// them into one future. Results are written to the backend link when they arrive. A wrong
// argument, missing services or a query already running for the account gives false without
// starting anything.
TFuture<bool> UCommonUserSubsystem::QueryUserInfo(ULocalUserInfo* LocalUser, UOnlineUserBackendLink* BackendLink)
{
	UOnlineUserBackendLinkPrivate* Link = Cast<UOnlineUserBackendLinkPrivate>(BackendLink);
	if (!IsValid(Link) || !IsValid(LocalUser))
	{
		UE_LOG(LogCommonUser, Error, "QueryUserInfo called without a local user and a backend link of the registry");
		return MakeFulfilledFuture<bool>(false);
	}
	UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
	const UOnlineUserBackendLink* LocalLink = LocalUser->GetUserBackend(Backend);
	// Both queries are made in the name of the local user's own account on the same backend.
	// Without a link there the id stays empty, and the services are asked all the same.
	const FAccountId LocalAccountId = LocalLink ? LocalLink->GetAccountId() : FAccountId();
	const FAccountId AccountId = Link->GetAccountId();

	// Both parts must answer; the result is true only when both are.
	TSharedPtr<TPromise<bool>> AvatarPromise = MakeShared<TPromise<bool>>();
	TSharedPtr<TPromise<bool>> InfoPromise = MakeShared<TPromise<bool>>();
	TArray<TFuture<bool>> Parts;
	Parts.Add(AvatarPromise->GetFuture());
	Parts.Add(InfoPromise->GetFuture());
	TFuture<bool> Result = UE::OnlineIntegration::WhenAllCallsSucceed(std::move(Parts));

	const TSharedPtr<IOnlineServices> Services = Backend ? Backend->GetServices() : nullptr;
	const IUserInfoPtr UserInfo = Services ? Services->GetUserInfoInterface() : nullptr;
	// A query for an account that already has one running is answered with false instead of
	// joining it, so false does not prove that the account's data is unavailable.
	if (!UserInfo || PendingUserInfoQueries.Contains(AccountId))
	{
		AvatarPromise->SetValue(false);
		InfoPromise->SetValue(false);
		return Result;
	}

	// Entered before the queries start: a provider that answers inside the call must find the
	// entry, or the account would stay marked as running for good.
	PendingUserInfoQueries.Add(AccountId, InfoPromise);
	// Keyed by the promise's address, so that AnswerUserInfoPart can take a part out without a
	// search. The shared pointer stored as the value keeps the promise alive, and with it the
	// address unique.
	UnansweredUserInfoParts.Add(AvatarPromise.Get(), AvatarPromise);
	UnansweredUserInfoParts.Add(InfoPromise.Get(), InfoPromise);
	// The callbacks hold the subsystem, the interface and the link weakly and test them again on
	// arrival, as each may have gone by the time the services answer.
	const TWeakObjectPtr<UCommonUserSubsystem> WeakThis(this);
	const std::weak_ptr<IUserInfo> WeakUserInfo = UserInfo;
	const TWeakObjectPtr<UOnlineUserBackendLinkPrivate> WeakLink(Link);

	FQueryUserAvatar::Params AvatarParams;
	AvatarParams.LocalAccountId = LocalAccountId;
	AvatarParams.TargetAccountIds.Add(AccountId);
	AvatarParams.PlatformUserId = LocalUser->GetPlatformUserId();
	UserInfo->QueryUserAvatar(std::move(AvatarParams)).OnComplete([WeakThis, WeakUserInfo, WeakLink, LocalAccountId, AccountId, AvatarPromise](const TOnlineResult<FQueryUserAvatar>& AvatarResult)
	{
		const TSharedPtr<IUserInfo> Interface = WeakUserInfo.lock();
		UOnlineUserBackendLinkPrivate* AvatarLink = WeakLink.Get();
		if (AvatarResult.IsOk() && Interface && IsValid(AvatarLink))
		{
			const TOnlineResult<FGetUserAvatar> Avatar = Interface->GetUserAvatar(FGetUserAvatar::Params{LocalAccountId, AccountId});
			if (Avatar.IsOk())
			{
				const FGetUserAvatar::Result& Picture = Avatar.GetOkValue();
				const UE::OnlineIntegration::FDecodedAvatar Decoded = UE::OnlineIntegration::DecodeAvatar(Picture.LocalFilePath, Picture.ImageData);
				// A status that is neither of the two tested here leaves the avatar as it was and
				// writes no log entry.
				if (Decoded.Status == UE::OnlineIntegration::EAvatarDecodeStatus::Decoded)
				{
					FPlayerAvatar NewAvatar;
					NewAvatar.Texture2D = Decoded.Texture;
					AvatarLink->SetAvatar(NewAvatar);
				}
				else if (Decoded.Status == UE::OnlineIntegration::EAvatarDecodeStatus::NotDecoded)
				{
					// Also for a file that does not decode: a broken picture keeps the avatar.
					UE_LOG(LogCommonUser, Error, "Failed to decompress player avatar image after succesfully querying it from backend.");
				}
			}
			else
			{
				UE_LOG(LogCommonUser, Error, "Failed to read player avatar after succesfully querying it from backend.");
			}
		}
		// Reports true whatever became of the picture, so a missing or broken avatar does not fail
		// the query as a whole; the info part carries the real outcome. After a shutdown the
		// promise keeps the false it was given there.
		AnswerUserInfoPart(WeakThis.Get(), AvatarPromise, true);
	});

	FQueryUserInfo::Params InfoParams;
	InfoParams.LocalAccountId = LocalAccountId;
	InfoParams.AccountIds.Add(AccountId);
	UserInfo->QueryUserInfo(std::move(InfoParams)).OnComplete([WeakThis, WeakUserInfo, WeakLink, LocalAccountId, AccountId, InfoPromise](const TOnlineResult<FQueryUserInfo>& InfoResult)
	{
		// An Ok result still counts as success when the interface or the link has gone meanwhile;
		// there is then nothing to write to. An Ok query whose data cannot be read afterwards is
		// turned into a failure.
		bool bSucceeded = InfoResult.IsOk();
		const TSharedPtr<IUserInfo> Interface = WeakUserInfo.lock();
		UOnlineUserBackendLinkPrivate* InfoLink = WeakLink.Get();
		if (bSucceeded && Interface && IsValid(InfoLink))
		{
			const TOnlineResult<FGetUserInfo> Info = Interface->GetUserInfo(FGetUserInfo::Params{LocalAccountId, AccountId});
			if (Info.IsOk())
			{
				InfoLink->SetNickname(Info.GetOkValue().UserInfo->DisplayName);
				InfoLink->SetDisplayPictureURL(Info.GetOkValue().UserInfo->DisplayPictureURL);
			}
			else
			{
				UE_LOG(LogCommonUser, Error, "%s", *Info.GetErrorValue().GetLogString());
				bSucceeded = false;
			}
		}
		// The account leaves the running set before anyone hears the answer, so that a listener
		// may query it again at once.
		if (UCommonUserSubsystem* This = WeakThis.Get())
		{
			const TSharedPtr<TPromise<bool>>* Running = This->PendingUserInfoQueries.Find(AccountId);
			// The promise is compared as well, since the entry under this account may by now
			// belong to a newer query, whose mark must stay.
			if (Running && *Running == InfoPromise)
			{
				This->PendingUserInfoQueries.Remove(AccountId);
			}
		}
		AnswerUserInfoPart(WeakThis.Get(), InfoPromise, bSucceeded);
	});
	return Result;
}

// The subsystem may be null when the answer comes after its end; the waiter still gets its answer
// then. The part leaves the shutdown list before it is set, so a continuation that runs inside
// SetValue finds it already gone.
void UCommonUserSubsystem::AnswerUserInfoPart(UCommonUserSubsystem* Subsystem, const TSharedPtr<TPromise<bool>>& Part, bool bSucceeded)
{
	if (Subsystem)
	{
		Subsystem->UnansweredUserInfoParts.Remove(Part.Get());
	}
	// The shutdown may have answered it already.
	if (!Part->IsSet())
	{
		Part->SetValue(bSucceeded);
	}
}

FAccountId UCommonUserSubsystem::ConvertAccountIdToNetId(const FAccountId& AccountId) const
{
	return FAccountId();
}

// Authentication queue --------------------------------------------------------------------------

UOnlineAsyncOperation* UCommonUserSubsystem::CreateAuthenticationSequence(FPlatformUserId PlatformUserId, FName SequenceName, bool bSuppressErrors)
{
	// Creates and configures the sequence without running it. It starts through
	// EnqueueAuthenticationSequence, or through SetPendingAuthenticationSequence followed by
	// ExecutePendingAuthenticationSequence.
	UOnlineAuthenticationSequence* Sequence = NewObject<UOnlineAuthenticationSequence>(this, UOnlineAuthenticationSequence::StaticClass(), SequenceName);
	if (Sequence)
	{
		Sequence->SetPlatformUserId(PlatformUserId);
		Sequence->SetSuppressErrors(bSuppressErrors);
	}
	return Sequence;
}

// Gives the reason as text for the log, or null when the operation may be taken. Without this test
// one operation could be queued twice and started again after it had finished.
const char* UCommonUserSubsystem::GetAuthenticationSequenceRefusal(UOnlineAsyncOperation* InAsyncOp) const
{
	if (InAsyncOp == PendingAuthenticationSequence.Get())
	{
		return "it is already pending";
	}
	for (const TObjectPtr<UOnlineAsyncOperation>& Queued : AuthenticationSequenceQueue)
	{
		if (Queued.Get() == InAsyncOp)
		{
			return "it is already queued";
		}
	}
	return nullptr;
}

// Starts the sequence at once when none is pending and appends it to the queue otherwise;
// AuthenticationSequenceFinished later starts the queued ones in order. A slot whose sequence has
// been destroyed counts as free, so a dead entry cannot block the queue.
void UCommonUserSubsystem::EnqueueAuthenticationSequence(UOnlineAsyncOperation* InAsyncOp)
{
	if (!IsValidAuthenticationSequence(InAsyncOp))
	{
		return;
	}
	if (const char* Refusal = GetAuthenticationSequenceRefusal(InAsyncOp))
	{
		UE_LOG(LogCommonUser, Warning, "EnqueueAuthenticationSequence refused %s because %s", *InAsyncOp->GetName(), Refusal);
		return;
	}
	if (IsValidAuthenticationSequence(PendingAuthenticationSequence.Get()))
	{
		AuthenticationSequenceQueue.Add(InAsyncOp);
		return;
	}
	// The slot is filled before the start, because the finish is matched against it. If a sequence
	// that finishes inside Start found the slot still empty, its finish would be ignored, and the
	// slot filled afterwards would hold up the queue.
	PendingAuthenticationSequence = InAsyncOp;
	StartAuthenticationSequence(InAsyncOp);
}

bool UCommonUserSubsystem::IsProcessingAuthenticationSequences() const
{
	return IsValid(PendingAuthenticationSequence) || !AuthenticationSequenceQueue.IsEmpty();
}

// Fills the slot without starting the sequence; ExecutePendingAuthenticationSequence does that.
// Between the two calls, sequences enqueued elsewhere line up behind it. If another sequence is
// pending, this one joins the queue and is started when its turn comes, without an execute call.
void UCommonUserSubsystem::SetPendingAuthenticationSequence(UOnlineAsyncOperation* InAsyncOp)
{
	if (!IsValidAuthenticationSequence(InAsyncOp))
	{
		return;
	}
	if (const char* Refusal = GetAuthenticationSequenceRefusal(InAsyncOp))
	{
		UE_LOG(LogCommonUser, Warning, "SetPendingAuthenticationSequence refused %s because %s", *InAsyncOp->GetName(), Refusal);
		return;
	}
	if (IsValidAuthenticationSequence(PendingAuthenticationSequence.Get()))
	{
		AuthenticationSequenceQueue.Add(InAsyncOp);
		return;
	}
	PendingAuthenticationSequence = InAsyncOp;
}

// The second step after SetPendingAuthenticationSequence. With an empty or dead slot it does
// nothing and tells nobody; otherwise listeners hear true before the sequence starts, and
// AuthenticationSequenceFinished sends the false.
void UCommonUserSubsystem::ExecutePendingAuthenticationSequence()
{
	UOnlineAsyncOperation* Sequence = PendingAuthenticationSequence.Get();
	if (!IsValidAuthenticationSequence(Sequence))
	{
		return;
	}
	mOnEOSLoginProcessUpdated.Broadcast(true);
	// A listener may have cancelled or replaced it meanwhile.
	if (Sequence == PendingAuthenticationSequence.Get() && IsValid(Sequence))
	{
		StartAuthenticationSequence(Sequence);
	}
}

// Just empties the slot. The sequence itself is not cancelled, and if it finishes later
// AuthenticationSequenceFinished ignores it because it is no longer pending. Queued sequences are
// left where they are, and none is started here.
void UCommonUserSubsystem::CancelPendingAuthenticationSequence()
{
	PendingAuthenticationSequence = nullptr;
}

void UCommonUserSubsystem::ResetAuthenticationQueue_Unsafe()
{
	// Emptied before the cancel, so that the finish of the cancelled sequence finds nothing to
	// start. Unlike in Deinitialize, the queued sequences are let go without a cancel, and whoever
	// waits on one hears nothing from here.
	AuthenticationSequenceQueue.Empty();
	if (UOnlineAsyncOperation* Cancelled = PendingAuthenticationSequence.Get())
	{
		// Still pending while it cancels, so that its finish is heard once and reported.
		const TStrongObjectPtr<UOnlineAsyncOperation> Keep(Cancelled);
		Cancelled->Cancel();
		// Covers a cancel that did not report its finish. The comparison spares a sequence that a
		// listener has put into the slot in the meantime.
		if (PendingAuthenticationSequence.Get() == Cancelled)
		{
			PendingAuthenticationSequence = nullptr;
		}
	}
	for (const auto& Pair : LocalUserInfos)
	{
		ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(Pair.Value.Get());
		// A sequence a listener started during the cancel keeps its user.
		if (User && (!PendingAuthenticationSequence.Get() || User->GetPendingAuthenticationSequence() != PendingAuthenticationSequence.Get()))
		{
			User->SetPendingAuthenticationSequence(nullptr);
		}
	}
}

// Binds the finish to AuthenticationSequenceFinished, which is what keeps the queue moving.
// Another kind of operation would not be started, and nothing would be reported; the callers have
// checked the type beforehand.
void UCommonUserSubsystem::StartAuthenticationSequence(UOnlineAsyncOperation* Sequence)
{
	if (UOnlineAuthenticationSequence* AuthenticationSequence = Cast<UOnlineAuthenticationSequence>(Sequence))
	{
		AuthenticationSequence->Start(FOnOnlineAsyncOperationFinishedDelegate::CreateUObject(this, &UCommonUserSubsystem::AuthenticationSequenceFinished));
	}
}

void UCommonUserSubsystem::AuthenticationSequenceFinished(UOnlineAsyncOperation* InAsyncOp)
{
	// Finishes of sequences the queue no longer runs (forgotten, cancelled, or heard twice) change
	// nothing: the queue has already moved on.
	if (!InAsyncOp || InAsyncOp != PendingAuthenticationSequence.Get())
	{
		UE_LOG(LogCommonUser, Verbose, "AuthenticationSequenceFinished ignored %s, which is not the pending sequence", InAsyncOp ? *InAsyncOp->GetName() : "null");
		return;
	}
	// Cleared before the queue is looked at, so with nothing left to run the slot stays empty and
	// the next enqueued sequence starts at once.
	PendingAuthenticationSequence = nullptr;

	// Entries that died while waiting are dropped; the next live one starts.
	while (!AuthenticationSequenceQueue.IsEmpty())
	{
		TObjectPtr<UOnlineAsyncOperation> Next = AuthenticationSequenceQueue[0];
		AuthenticationSequenceQueue.RemoveAt(0);
		if (IsValidAuthenticationSequence(Next.Get()))
		{
			PendingAuthenticationSequence = Next;
			StartAuthenticationSequence(Next.Get());
			// A sequence that finishes inside its start enters this method again, and that inner
			// call takes the next entry itself. Leaving the loop here keeps the outer call from
			// starting one more beside it.
			break;
		}
	}
	// Sent after the next sequence has been started, so false marks the end of one sequence and
	// not of the whole queue. A listener that cares about the difference can ask
	// IsProcessingAuthenticationSequences.
	mOnEOSLoginProcessUpdated.Broadcast(false);
}

// Backend events -----------------------------------------------------------------------------

TSharedPtr<const FAccountInfo> UCommonUserSubsystem::GetOnlineServiceAccountInfo(const TSharedPtr<IAuth>& AuthInterface, FPlatformUserId PlatformUser)
{
	if (!AuthInterface)
	{
		UE_LOG(LogCommonUser, Error, "GetOnlineServiceAccountInfo called without an authentication interface");
		return nullptr;
	}
	const TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> Result = AuthInterface->GetLocalOnlineUserByPlatformUserId(FAuthGetLocalOnlineUserByPlatformUserId::Params{PlatformUser});
	// Null has two causes: no interface, which is logged, or a failed look-up of the platform
	// user's account, which is not.
	if (!Result.IsOk())
	{
		return nullptr;
	}
	return TSharedPtr<const FAccountInfo>(Result.GetOkValue().AccountInfo);
}

void UCommonUserSubsystem::BindDelegates()
{
	const UOnlineIntegrationSubsystem* OnlineIntegration = GetOnlineIntegration();
	const UOnlineIntegrationState* State = OnlineIntegration ? OnlineIntegration->GetOnlineIntegrationState() : nullptr;
	if (!State)
	{
		return;
	}
	for (UOnlineIntegrationBackend* Backend : State->GetBackends())
	{
		BindDelegates(Backend);
	}
}

// The backend is bound to the handlers as an extra argument, so they know where an event comes
// from. An interface the services do not offer is null, and its events are left out. The handles
// are stored because online services end a subscription when its handle is destroyed.
void UCommonUserSubsystem::BindDelegates(UOnlineIntegrationBackend* Backend)
{
	const TSharedPtr<IOnlineServices> Services = Backend ? Backend->GetServices() : nullptr;
	// The core keeps only backends that have their services.
	if (!Services)
	{
		return;
	}
	if (const IAuthPtr Auth = Services->GetAuthInterface())
	{
		BackendEventHandles.Add(Auth->OnLoginStatusChanged().Add(this, &UCommonUserSubsystem::HandleAuthLoginStatusChanged, Backend));
	}
	if (const ISessionsPtr Sessions = Services->GetSessionsInterface())
	{
		BackendEventHandles.Add(Sessions->OnUISessionJoinRequested().Add(this, &UCommonUserSubsystem::HandleUISessionJoinRequested, Backend));
	}
	if (const IPresencePtr Presence = Services->GetPresenceInterface())
	{
		BackendEventHandles.Add(Presence->OnPresenceUpdated().Add(this, &UCommonUserSubsystem::HandlePresenceUpdated, Backend));
	}
	if (const IConnectivityPtr Connectivity = Services->GetConnectivityInterface())
	{
		BackendEventHandles.Add(Connectivity->OnConnectionStatusChanged().Add(this, &UCommonUserSubsystem::HandleNetworkConnectionStatusChanged, Backend));
	}
	if (const IStatsPtr Stats = Services->GetStatsInterface())
	{
		BackendEventHandles.Add(Stats->OnStatsUpdated().Add(this, &UCommonUserSubsystem::HandleStatsUpdated, Backend));
	}
	// The events report changes from now on, so the status that holds already is read once here.
	CacheConnectionStatus(Backend);
}

// Sends the current status through the handler that real changes use, so the backend's status is
// written in one place. The previous status comes from the backend's own record.
void UCommonUserSubsystem::CacheConnectionStatus(UOnlineIntegrationBackend* Backend)
{
	const TSharedPtr<IOnlineServices> Services = Backend ? Backend->GetServices() : nullptr;
	if (!Services)
	{
		return;
	}
	// This default stands when the services have no connectivity interface: they count as
	// connected. If the interface exists but the question fails, the status becomes NotConnected.
	EOnlineServicesConnectionStatus NewStatus = EOnlineServicesConnectionStatus::Connected;
	if (const IConnectivityPtr Connectivity = Services->GetConnectivityInterface())
	{
		const TOnlineResult<FGetConnectionStatus> Result = Connectivity->GetConnectionStatus(FGetConnectionStatus::Params());
		NewStatus = Result.IsOk() ? Result.GetOkValue().Status : EOnlineServicesConnectionStatus::NotConnected;
	}
	FConnectionStatusChanged Event;
	Event.PreviousStatus = ToServicesStatus(Backend->GetConnectionStatus());
	Event.CurrentStatus = NewStatus;
	HandleNetworkConnectionStatusChanged(Event, Backend);
}

void UCommonUserSubsystem::HandleAuthLoginStatusChanged(const FAuthLoginStatusChanged& EventParams, UOnlineIntegrationBackend* Backend)
{
	UE_LOG(LogCommonUser, Log, "Player login status changed - System:%s, NewStatus:%s", Backend ? *Backend->GetName() : "None", LexToString(EventParams.LoginStatus));

	// An event for a platform user without a local record, or for one that IsRealPlatformUser
	// turns down, ends below without effect.
	ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(GetUserInfoForPlatformUser(EventParams.AccountInfo->PlatformUserId));
	if (!User)
	{
		return;
	}
	// Told of logouts as well as logins, and before the account is registered below. Its reactions
	// may end the user's life, hence the second validity test that follows.
	User->OnLoginStatusChanged(EventParams.AccountInfo, Backend);

	// The link must exist: a backend on which the user has no link has nothing to record.
	if (EventParams.LoginStatus == ELoginStatus::LoggedIn && IsValid(User))
	{
		UOnlineUserBackendLink* Link = User->GetUserBackend(Backend);
		if (IsValid(Link) && EventParams.AccountInfo->AccountId.IsValid())
		{
			// From now on the account leads to the user's own link, and through it to the online
			// user made in CreateLocalUserInfo. It replaces a link that GetOrCreateBackendLink may
			// have made for the same account earlier, which is why the shortcut entry is dropped
			// too. A logout does not take the mapping out.
			BackendLinksByAccountId.Add(EventParams.AccountInfo->AccountId, Link);
			KnownOnlineUsers.Remove(EventParams.AccountInfo->AccountId);
		}
	}
}

void UCommonUserSubsystem::HandleNetworkConnectionStatusChanged(const FConnectionStatusChanged& EventParams, UOnlineIntegrationBackend* Backend)
{
	UE_LOG(LogCommonUser, Warning, "HandleNetworkConnectionStatusChanged(Context:%s, ServiceName:%s, OldStatus:%s, NewStatus:%s)",
		Backend ? *Backend->GetName() : "None", *EventParams.ServiceName, LexToString(EventParams.PreviousStatus), LexToString(EventParams.CurrentStatus));
	if (UOnlineIntegrationBackendPrivate* PrivateBackend = Cast<UOnlineIntegrationBackendPrivate>(Backend))
	{
		// The backend knows two states, so a status of the services other than Connected is
		// recorded as NotConnected.
		PrivateBackend->SetConnectionStatus(EventParams.CurrentStatus == EOnlineServicesConnectionStatus::Connected
			? EOnlineBackendConnectionStatus::Connected
			: EOnlineBackendConnectionStatus::NotConnected);
	}
}

// Works in one of two modes. Normally it keeps the friend lists and fetches the friends' sessions
// on backends that carry HasFindFriendSessionSupport. In the forced mode the trait is not asked
// for: session mappings, other players' online users and the friend lists are dropped, and the
// friends are queried anew for each local user.
void UCommonUserSubsystem::RefreshFriends()
{
	const bool bForced = CVarForceFriendSessionRefreshOnAllBackends.GetValueOnGameThread();
	// Every local user's own links stay mapped: dropping one user's links while refreshing
	// another's friends would give that user's own account a second online user.
	TSet<const UOnlineUserBackendLink*> LocalLinks;
	if (bForced)
	{
		for (const auto& Pair : LocalUserInfos)
		{
			if (IsValid(Pair.Value))
			{
				for (const UOnlineUserBackendLink* Link : Pair.Value->GetUserBackends())
				{
					LocalLinks.Add(Link);
				}
			}
		}
	}
	for (const auto& Pair : LocalUserInfos)
	{
		ULocalUserInfo* User = Pair.Value.Get();
		if (!IsValid(User))
		{
			continue;
		}
		if (!bForced)
		{
			for (const UOnlineUserBackendLink* Link : User->GetUserBackends())
			{
				UOnlineIntegrationBackend* Backend = IsValid(Link) ? Link->GetOnlineBackend() : nullptr;
				if (!IsValid(Backend) || !Backend->HasTraitTag(FSessionTraitTags::HasFindFriendSessionSupport))
				{
					continue;
				}
				for (UOnlineFriend* Friend : User->GetFriends())
				{
					const UOnlineUserInfo* FriendUser = IsValid(Friend) ? Friend->GetOnlineUser() : nullptr;
					// A friend may have accounts on some backends and not on others; without a
					// link on this one there is no account to ask for.
					if (IsValid(FriendUser) && FriendUser->GetUserBackend(Backend))
					{
						Friend->FetchFriendSession(Backend);
					}
				}
			}
			continue;
		}
		if (UCommonSessionSubsystem* SessionSubsystem = UGameInstance::GetSubsystem<UCommonSessionSubsystem>(GetGameInstance()))
		{
			SessionSubsystem->ClearSessionBackendMappings();
		}
		// Other players' accounts resolve to fresh online users afterwards.
		OnlineUsersByBackendLink.RemoveAll([&LocalLinks](const TPair<UOnlineUserBackendLink*, UOnlineUserInfo*>& Entry)
		{
			return !LocalLinks.Contains(Entry.Key);
		});
		// Emptied before the friends are queried again. The shortcut could still name the users
		// whose mappings were just removed, and a resolve would then return an old user in place
		// of a new one.
		KnownOnlineUsers.Reset();
		User->ResetFriends();
		++ForcedFriendsRefreshCount;
		User->QueryFriendsAll();
	}
}

void UCommonUserSubsystem::HandlePresenceUpdated(const FPresenceUpdated& EventParams, UOnlineIntegrationBackend* Backend)
{
	// Presence events carry an account and no platform user, so the user is found through the
	// links. An event whose account belongs to no local user is dropped.
	if (ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(GetUserInfoForAccountId(EventParams.LocalAccountId)))
	{
		User->HandlePresenceUpdated(EventParams, Backend);
	}
}

void UCommonUserSubsystem::HandleUISessionJoinRequested(const FUISessionJoinRequested& EventParams, UOnlineIntegrationBackend* Backend)
{
	// While signing in is under way the request waits for the game's start-up join.
	if (IsValid(PendingAuthenticationSequence) || !AuthenticationSequenceQueue.IsEmpty())
	{
		if (UCommonSessionSubsystem* SessionSubsystem = UGameInstance::GetSubsystem<UCommonSessionSubsystem>(GetGameInstance()))
		{
			// Just the event is handed over, without the backend. Nothing in this class replays it
			// once the queue has run empty; whoever takes it from the session subsystem does the
			// join.
			SessionSubsystem->SetPendingJoinRequest(EventParams);
		}
		return;
	}
	if (ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(GetUserInfoForAccountId(EventParams.LocalAccountId)))
	{
		User->HandleUISessionJoinRequested(EventParams, Backend);
	}
}

// Privileges -------------------------------------------------------------------------------------

ECommonUserPrivilege UCommonUserSubsystem::ConvertOnlineServicesPrivilege(EUserPrivileges Privilege)
{
	// Relies on both enums giving the same numbers to the same privileges: the value is carried
	// over unchanged, and one at or beyond Invalid_Count becomes Invalid_Count. Inserting a value
	// into one enum without the other would shift the meanings without an error.
	const uint8 Value = static_cast<uint8>(Privilege);
	return Value < static_cast<uint8>(ECommonUserPrivilege::Invalid_Count) ? static_cast<ECommonUserPrivilege>(Value) : ECommonUserPrivilege::Invalid_Count;
}

EUserPrivileges UCommonUserSubsystem::ConvertOnlineServicesPrivilege(ECommonUserPrivilege Privilege)
{
	// This direction has no invalid value to give back. Input out of range, Invalid_Count
	// included, becomes the privilege with value 0, so a caller that cares has to test for it
	// first.
	const uint8 Value = static_cast<uint8>(Privilege);
	return Value < static_cast<uint8>(ECommonUserPrivilege::Invalid_Count) ? static_cast<EUserPrivileges>(Value) : static_cast<EUserPrivileges>(0);
}

// The services report a set of flags and the game wants one reason, so the order of the tests is
// the priority. UserNotLoggedIn together with AgeRestrictionFailure gives UserNotLoggedIn;
// RequiredSystemUpdate together with NetworkConnectionUnavailable gives VersionOutdated. Flags
// that match none of the tests end as PlatformFailure.
ECommonUserPrivilegeResult UCommonUserSubsystem::ConvertOnlineServicesPrivilegeResult(EUserPrivileges Privilege, EPrivilegeResults Results)
{
	if (Results == EPrivilegeResults::NoFailures)
	{
		return ECommonUserPrivilegeResult::Available;
	}
	if (EnumHasAnyFlags(Results, EPrivilegeResults::UserNotFound | EPrivilegeResults::UserNotLoggedIn))
	{
		return ECommonUserPrivilegeResult::UserNotLoggedIn;
	}
	if (EnumHasAnyFlags(Results, EPrivilegeResults::RequiredPatchAvailable | EPrivilegeResults::RequiredSystemUpdate))
	{
		return ECommonUserPrivilegeResult::VersionOutdated;
	}
	if (EnumHasAnyFlags(Results, EPrivilegeResults::AgeRestrictionFailure))
	{
		return ECommonUserPrivilegeResult::AgeRestricted;
	}
	if (EnumHasAnyFlags(Results, EPrivilegeResults::AccountTypeFailure))
	{
		return ECommonUserPrivilegeResult::AccountTypeRestricted;
	}
	if (EnumHasAnyFlags(Results, EPrivilegeResults::NetworkConnectionUnavailable))
	{
		return ECommonUserPrivilegeResult::NetworkConnectionUnavailable;
	}
	if (EnumHasAnyFlags(Results, EPrivilegeResults::ChatRestriction | EPrivilegeResults::UGCRestriction | EPrivilegeResults::OnlinePlayRestricted))
	{
		return ECommonUserPrivilegeResult::AccountUseRestricted;
	}
	return ECommonUserPrivilegeResult::PlatformFailure;
}

FText UCommonUserSubsystem::GetPrivilegeDescription(ECommonUserPrivilege Privilege) const
{
	// The switch has no default, so a compiler that warns of unhandled enum values points out a
	// new privilege without a text. At run time such a value reaches the return after the switch.
	// The texts are verb phrases, meant to be placed inside a longer sentence.
	switch (Privilege)
	{
	case ECommonUserPrivilege::CanPlay: return NSLOCTEXT("CommonUser", "PrivilegeCanPlay", "play the game");
	case ECommonUserPrivilege::CanPlayOnline: return NSLOCTEXT("CommonUser", "PrivilegeCanPlayOnline", "play online");
	case ECommonUserPrivilege::CanCommunicateViaTextOnline: return NSLOCTEXT("CommonUser", "PrivilegeCanCommunicateViaTextOnline", "communicate with text");
	case ECommonUserPrivilege::CanCommunicateViaVoiceOnline: return NSLOCTEXT("CommonUser", "PrivilegeCanCommunicateViaVoiceOnline", "communicate with voice");
	case ECommonUserPrivilege::CanUseUserGeneratedContent: return NSLOCTEXT("CommonUser", "PrivilegeCanUseUserGeneratedContent", "access user content");
	case ECommonUserPrivilege::CanUseCrossPlay: return NSLOCTEXT("CommonUser", "PrivilegeCanUseCrossPlay", "play with other platforms");
	case ECommonUserPrivilege::Invalid_Count: break;
	}
	return NSLOCTEXT("CommonUser", "PrivilegeInvalid", "");
}

FText UCommonUserSubsystem::GetPrivilegeResultDescription(ECommonUserPrivilegeResult Result) const
{
	// Translations are found by namespace and key, so renaming a key loses its translation even if
	// the English text stays. A new result needs its own case here, or it gets the text after the
	// switch.
	switch (Result)
	{
	case ECommonUserPrivilegeResult::Unknown: return NSLOCTEXT("CommonUser", "ResultUnknown", "Unknown if the user is allowed");
	case ECommonUserPrivilegeResult::Available: return NSLOCTEXT("CommonUser", "ResultAvailable", "The user is allowed");
	case ECommonUserPrivilegeResult::UserNotLoggedIn: return NSLOCTEXT("CommonUser", "ResultUserNotLoggedIn", "The user must login");
	case ECommonUserPrivilegeResult::VersionOutdated: return NSLOCTEXT("CommonUser", "VersionOutdated", "The game or hardware needs to be updated");
	case ECommonUserPrivilegeResult::NetworkConnectionUnavailable: return NSLOCTEXT("CommonUser", "ResultNetworkConnectionUnavailable", "A network connection is required");
	case ECommonUserPrivilegeResult::AgeRestricted: return NSLOCTEXT("CommonUser", "ResultAgeRestricted", "This age restricted account is not allowed");
	case ECommonUserPrivilegeResult::AccountTypeRestricted: return NSLOCTEXT("CommonUser", "ResultAccountTypeRestricted", "This account type does not have access");
	case ECommonUserPrivilegeResult::AccountUseRestricted: return NSLOCTEXT("CommonUser", "ResultAccountUseRestricted", "This account is not allowed");
	case ECommonUserPrivilegeResult::PlatformFailure: return NSLOCTEXT("CommonUser", "ResultPlatformFailure", "Not allowed");
	}
	return NSLOCTEXT("CommonUser", "ResultInvalid", "");
}

// Statistics from gameplay events ------------------------------------------------------------------

namespace
{
	// The aggregated stat's answer: raises it to the number of its stats that are positive.
	void OnAggregatedStatQueried(const TOnlineResult<FQueryStats>& Result, const FAccountId& Account, const TWeakPtr<IStats>& WeakStats, const FString& StatId)
	{
		if (Result.IsError())
		{
			return;
		}
		const UE::OnlineIntegration::FAggregatedStatRaise Raise = UE::OnlineIntegration::ReadAggregatedStatAnswer(Result.GetOkValue().Stats, StatId);
		if (Raise.bMissing)
		{
			UE_LOG(LogCommonUser, Error, "UCommonUserSubsystem::UpdateAggregatedStat - Aggregated stat \"%s\" was not successfully fetched from query despite Ok result!", *StatId);
			return;
		}
		const TSharedPtr<IStats> StatsInterface = WeakStats.Pin();
		// Nothing is sent when the aggregated stat needs no raise, or when the stats interface has
		// gone since the query was started.
		if (Raise.Delta <= 0 || !StatsInterface)
		{
			return;
		}
		FUpdateStats::Params Update;
		Update.LocalAccountId = Account;
		FUserStats& UserStats = Update.UpdateUsersStats.Emplace_GetRef();
		UserStats.AccountId = Account;
		UserStats.Stats.Add(StatId, FStatValue(Raise.Delta));
		StatsInterface->UpdateStats(std::move(Update));
	}
}

void UCommonUserSubsystem::RegisterStats(UDataTable* Table)
{
	if (!IsValid(Table))
	{
		return;
	}
	// A table holds one row structure: one of the two reads logs the reader's mismatch and adds
	// nothing, so stats and aggregated stats come in two calls.
	TArray<FOnlineStatData*> StatRows;
	Table->GetAllRows("Context?", StatRows);
	TArray<FOnlineStatDataAggregated*> AggregatedRows;
	Table->GetAllRows("Context?", AggregatedRows);

	for (const FOnlineStatData* Row : StatRows)
	{
		// Adding replaces an earlier entry, so one event tag drives one stat and the last row
		// registered for it counts. Blanks around the id are cut off, so that they do not make a
		// different stat of it.
		StatIdByEventTag.Add(Row->GameplayEvent, Row->StatId.TrimStartAndEnd());
	}
	for (const FOnlineStatDataAggregated* Row : AggregatedRows)
	{
		// The tags are turned into stat ids right here, so the rows of the plain stats must be in
		// StatIdByEventTag before this runs. An unknown tag is logged and left out: a list of five
		// tags with one unknown gives an entry that counts four. Registering the same table again
		// appends its entries a second time.
		FAggregatedOnlineStat& Entry = AggregatedOnlineStats.Emplace_GetRef();
		Entry.StatId = Row->StatId.TrimStartAndEnd();
		Entry.AggregatedStats.Reserve(Row->AggregatedStatList.Num());
		for (const FGameplayTag& Tag : Row->AggregatedStatList)
		{
			if (const FString* StatId = StatIdByEventTag.Find(Tag))
			{
				Entry.AggregatedStats.Add(*StatId);
			}
			else
			{
				UE_LOG(LogCommonUser, Error, "UCommonUserSubsystem::RegisterStats - Unable to find stat id for stat \"%s\" in aggregated stat \"%s\". Make sure the stat table it's mapped in has been registered first.",
					*Tag.ToString(), *Entry.StatId);
			}
		}
	}
}

// Both tables must be valid, or neither is registered. The first maps an event tag to its activity
// data, the second a stat tag to an activity tag. Where a tag comes up twice the later row
// replaces the earlier one.
void UCommonUserSubsystem::RegisterActivities(UDataTable* ActivityTable, UDataTable* StatToActivityTable)
{
	if (!IsValid(ActivityTable) || !IsValid(StatToActivityTable))
	{
		return;
	}
	ActivityTable->ForeachRow<FOnlineActivityDataRow>("Context?", [this](const FName&, const FOnlineActivityDataRow& Row)
	{
		ActivityDataByEventTag.Add(Row.GameplayEvent, Row.Data);
	});
	StatToActivityTable->ForeachRow<FOnlineStatToActivityRow>("Context?", [this](const FName&, const FOnlineStatToActivityRow& Row)
	{
		ActivityTagByStatTag.Add(Row.StatTag, Row.ActivityTag);
	});
}

FString UCommonUserSubsystem::GetStatIdForGameplayEvent(const FGameplayTag& EventTag) const
{
	const FString* StatId = StatIdByEventTag.Find(EventTag);
	return StatId ? *StatId : FString();
}

// Finds the local user behind the event, translates the event's tag into a stat id, and sends the
// payload to the stats of the backends on which the user has an account. An event without a local
// user, without a mapped stat, or raised while bAchievementsDisabled is set is dropped without a
// log entry.
void UCommonUserSubsystem::OnGameplayEventTriggered(const FGameplayEvent& GameplayEvent)
{
	// The last local player controller among the event's objects names the user.
	ULocalUserInfo* User = nullptr;
	for (const TWeakObjectPtr<UObject>& Object : GameplayEvent.InvolvedObjects)
	{
		const APlayerController* Controller = Cast<APlayerController>(Object.Get());
		if (!IsValid(Controller) || !Controller->IsLocalController())
		{
			continue;
		}
		ULocalPlayer* LocalPlayer = Controller->GetLocalPlayer();
		// Assigned anew for each local controller, so a later one without a user record sets this
		// back to null and the event is dropped.
		User = IsValid(LocalPlayer) ? GetUserInfoForPlatformUser(LocalPlayer->GetPlatformUserId()) : nullptr;
	}
	if (!User || bAchievementsDisabled)
	{
		return;
	}
	const FString* StatId = StatIdByEventTag.Find(GameplayEvent.GameplayTag);
	if (!StatId)
	{
		return;
	}

	const UOnlineUserInfo* OnlineUser = User->GetOnlineUserInfo();
	if (!IsValid(OnlineUser))
	{
		return;
	}
	// The user's links, in order, without the copy GetUserBackends makes: this runs per event.
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : OnlineUser->GetBackendLinkList())
	{
		UOnlineIntegrationBackend* Backend = Link ? Link->GetOnlineBackend() : nullptr;
		if (!Backend)
		{
			UE_LOG(LogCommonUser, Warning, "UCommonUserSubsystem::OnGameplayEventTriggered - Could not fetch backend from local user info backend link.");
			continue;
		}
		const TSharedPtr<IOnlineServices>& Services = Backend->GetServices();
		const IStatsPtr Stats = Services ? Services->GetStatsInterface() : nullptr;
		// A backend without stats, or one on which the user has no account yet, is passed over;
		// the remaining links still get the update.
		if (!Stats || !Link->GetAccountId().IsValid())
		{
			continue;
		}
		// A payload of another type is refused and not converted, so the sender must pass an
		// int32. The test stands inside the loop, so the error is logged once per backend that
		// could have taken the update.
		if (GameplayEvent.Payload.GetType() != EVariantTypes::Int32)
		{
			UE_LOG(LogCommonUser, Error, "UCommonUserSubsystem::OnGameplayEventTriggered - Gameplay Stat Event %s has no int payload and it cannot be processed.", **StatId);
			continue;
		}
		FUpdateStats::Params Update;
		Update.LocalAccountId = Link->GetAccountId();
		FUserStats& UserStats = Update.UpdateUsersStats.Emplace_GetRef();
		UserStats.AccountId = Link->GetAccountId();
		UserStats.Stats.Add(*StatId, FStatValue(static_cast<int64>(GameplayEvent.Payload.GetValue<int32>())));
		Stats->UpdateStats(std::move(Update));
	}
}

// Continues the chain after a stat has changed: finds the aggregated stats that count one of the
// changed stats and queries those again. Accounts of users who are not local are skipped, because
// the update that may follow is made in the name of the account itself.
void UCommonUserSubsystem::HandleStatsUpdated(const FStatsUpdated& EventParams, UOnlineIntegrationBackend* Backend)
{
	TArray<int32> Affected;
	for (const FUserStats& UserStats : EventParams.UpdateUsersStats)
	{
		if (!GetUserInfoForAccountId(UserStats.AccountId))
		{
			continue;
		}
		// Emptied per user, so that the entries found for one account are not carried over to the
		// next.
		Affected.Reset();
		UE::OnlineIntegration::FindAggregatedStatsCounting(AggregatedOnlineStats, UserStats.Stats, Affected);
		for (const int32 Index : Affected)
		{
			UpdateAggregatedStat(AggregatedOnlineStats[Index], UserStats.AccountId, Backend);
		}
	}
}

// Brings the aggregated stats up to date without waiting for a change event. Each entry starts a
// query of its own, so ten entries mean ten queries.
void UCommonUserSubsystem::UpdateAllAggregatedStats(FAccountId Account, UOnlineIntegrationBackend* Backend)
{
	for (int32 Index = 0; Index < AggregatedOnlineStats.Num(); ++Index)
	{
		UpdateAggregatedStat(AggregatedOnlineStats[Index], Account, Backend);
	}
}

// Asks for the counted stats and for the aggregated stat itself in one query, and leaves the
// comparison and a possible raise to OnAggregatedStatQueried. Without a stats interface on the
// backend nothing happens.
void UCommonUserSubsystem::UpdateAggregatedStat(FAggregatedOnlineStat& Entry, FAccountId Account, UOnlineIntegrationBackend* Backend)
{
	const TSharedPtr<IOnlineServices> Services = Backend ? Backend->GetServices() : nullptr;
	const IStatsPtr Stats = Services ? Services->GetStatsInterface() : nullptr;
	if (!Stats)
	{
		return;
	}
	FQueryStats::Params Query;
	Query.LocalAccountId = Account;
	Query.TargetAccountId = Account;
	// One place more than the counted stats, for the aggregated stat: an entry that counts five
	// stats asks for six names. The answer must hold the aggregated stat too, or
	// OnAggregatedStatQueried logs it as missing and stops.
	Query.StatNames.Reserve(Entry.AggregatedStats.Num() + 1);
	Query.StatNames.Append(Entry.AggregatedStats);
	Query.StatNames.Add(Entry.StatId);
	// The answer works on a copy of the id: the entry may change (or move) before it arrives. The stats
	// interface is held weakly, as the services own the call that holds this continuation.
	Stats->QueryStats(std::move(Query)).OnComplete([Account, WeakStats = TWeakPtr<IStats>(Stats), StatId = Entry.StatId](const TOnlineResult<FQueryStats>& Result)
	{
		OnAggregatedStatQueried(Result, Account, WeakStats, StatId);
	});
}
