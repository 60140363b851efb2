/*
 * Holds the game's view of one session: its backend links, members, host, settings and profile,
 * published through field notifications. Members come from two sides, player states of the world
 * and accounts reported by the services, and are matched by account id so that one person gets one
 * entry. Looking up an online user is asynchronous, so each continuation holds the session weakly
 * and works on the state it finds on arrival. Changes made by the host are sent to the backends
 * and not written here, since they come back as session updates; a session without backends is
 * changed directly.
 */
#include "SessionInformation.h"

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "HAL/IConsoleManager.h"
#include "LocalUserInfo.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "OnlineSessionBackendLink.h"
#include "OnlineSubsystemModule.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"
#include "SessionDefinition.h"
#include "SessionMemberInformation.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(USessionInformation, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
	constexpr EPropertyFlags Exposed = CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify;
	Builder.Property("SessionBackend", &USessionInformation::SessionBackend, Exposed);
	Builder.Property("Backends", &USessionInformation::Backends, Exposed);
	Builder.Property("Host", &USessionInformation::Host, Exposed);
	Builder.Property("Members", &USessionInformation::Members, Exposed);
	Builder.Property("GameSessionActor", &USessionInformation::GameSessionActor, Exposed);
	Builder.Property("SessionTags", &USessionInformation::SessionTags, Exposed);
	Builder.Property("CustomSettings", &USessionInformation::CustomSettings, Exposed);
	Builder.Property("JoinPolicy", &USessionInformation::JoinPolicy, Exposed);
	Builder.Property("NumMaxConnections", &USessionInformation::NumMaxConnections, Exposed);
	Builder.Property("LastUpdateTimestampUtc", &USessionInformation::LastUpdateTimestampUtc, Exposed);
	Builder.Property("CurrentProfile", &USessionInformation::CurrentProfile, Exposed);
	Builder.Property("SessionDefinition", &USessionInformation::SessionDefinition, Exposed);
	Builder.Property("bIsRegisteredForRecentPlayersUpdate", &USessionInformation::bIsRegisteredForRecentPlayersUpdate, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
	Builder.Function("GetSessionHandle", &USessionInformation::GetSessionHandle, FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
	Builder.Function("GetCustomSetting", &USessionInformation::GetCustomSetting, FUNC_BlueprintCallable);
	Builder.Function("RefreshCachedData", &USessionInformation::RefreshCachedData, FUNC_BlueprintCallable);
	Builder.Function("AddSessionMember", &USessionInformation::AddSessionMember, FUNC_BlueprintCallable);
	Builder.Function("RemoveSessionMember", &USessionInformation::RemoveSessionMember, FUNC_BlueprintCallable);
	Builder.Function("TryUpdateRecentPlayers", &USessionInformation::TryUpdateRecentPlayers, FUNC_None);
	Builder.Function("UpdateCustomSettings", &USessionInformation::UpdateCustomSettings, FUNC_BlueprintCallable);
}

namespace
{
	const FName RecentPlayersSubsystemName("EPIC");
	// The same text as the AllowedCrossPlay session key, used here as the name of a console
	// variable.
	const char* const AllowedCrossPlayVariable = "Session.CustomAttribute.AllowedCrossPlay";

	// The user in whose name other players are looked up. Null when the game instance, the
	// integration subsystem or its state is missing, so callers have to check it.
	ULocalUserInfo* GetFirstLocalUserOf(const UGameInstance* GameInstance)
	{
		const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GameInstance);
		const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
		return State ? State->GetFirstUserInfo() : nullptr;
	}

	// The player's id as the legacy subsystem's report carries it.
	FUniqueNetIdPtr MakeReportedId(const FUniqueNetIdRepl& Id)
	{
		if (!Id.IsValid())
		{
			return nullptr;
		}
		// An online services id takes its provider's name as type, any other id keeps the type
		// name it already has.
		const FName Type = Id.IsOnlineServicesId() ? FName(LexToString(static_cast<EOnlineServices>(Id.GetOnlineServicesType()))) : Id.GetOtherType();
		return std::make_shared<const FUniqueNetId>(Type, Id.ToString());
	}
}

UOnlineSessionBackendLink* USessionInformation::GetSessionBackend() const
{
	return SessionBackend.Get();
}

USessionMemberInformation* USessionInformation::GetHost() const
{
	return Host.Get();
}

AGameSession* USessionInformation::GetGameSessionActor() const
{
	return GameSessionActor.Get();
}

USessionDefinition* USessionInformation::GetSessionDefinition() const
{
	return SessionDefinition.Get();
}

// Null when the session has no link on that backend. The first match is returned, so the session
// is expected to hold at most one link for each backend.
UOnlineSessionBackendLink* USessionInformation::GetSessionBackendLink(const UOnlineIntegrationBackend* Backend) const
{
	for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Backends)
	{
		if (Link && Link->GetOnlineBackend() == Backend)
		{
			return Link.Get();
		}
	}
	return nullptr;
}

// The handle is made from the session backend's link, not from those of the other backends.
// Without a valid link it is a default handle.
FCommonSession USessionInformation::GetSessionHandle() const
{
	const UOnlineSessionBackendLink* Link = SessionBackend.Get();
	if (!IsValid(Link))
	{
		return FCommonSession();
	}
	return FCommonSession(Link->GetOnlineBackend(), Link->GetSessionId());
}

bool USessionInformation::GetCustomSetting(FName SettingName, FCustomOnlineSessionSetting& OutSetting) const
{
	const FCustomOnlineSessionSetting* Found = CustomSettings.Find(SettingName);
	if (!Found)
	{
		return false;
	}
	OutSetting = *Found;
	return true;
}

// A session without a definition counts as offline.
bool USessionInformation::IsOnlineSession() const
{
	const USessionDefinition* Definition = SessionDefinition.Get();
	return Definition && Definition->bCreateOnlineSession;
}

void USessionInformation::RefreshCachedData(FDateTime UpdateTimestampUtc)
{
	// The macro notifies listeners just when the value differs, so a refresh with the same
	// timestamp goes unnoticed.
	UE_MVVM_SET_PROPERTY_VALUE(LastUpdateTimestampUtc, UpdateTimestampUtc);
}

FDelegateHandle USessionInformation::AddOnSessionAttributesAddedDelegate(const FOnSessionAttributesAdded::FDelegate& Delegate)
{
	return OnSessionAttributesAdded.Add(Delegate);
}

FDelegateHandle USessionInformation::AddOnSessionAttributesRemovedDelegate(const FOnSessionAttributesRemoved::FDelegate& Delegate)
{
	return OnSessionAttributesRemoved.Add(Delegate);
}

FDelegateHandle USessionInformation::AddOnSessionAttributesUpdatedDelegate(const FOnSessionAttributesUpdated::FDelegate& Delegate)
{
	return OnSessionAttributesUpdated.Add(Delegate);
}

void USessionInformation::RemoveOnSessionAttributesAddedDelegate(FDelegateHandle Handle)
{
	OnSessionAttributesAdded.Remove(Handle);
}

void USessionInformation::RemoveOnSessionAttributesRemovedDelegate(FDelegateHandle Handle)
{
	OnSessionAttributesRemoved.Remove(Handle);
}

void USessionInformation::RemoveOnSessionAttributesUpdatedDelegate(FDelegateHandle Handle)
{
	OnSessionAttributesUpdated.Remove(Handle);
}

// Gives the invalid id for a missing player state and for an id that is not of the online
// services, so callers have to check the result before they compare it.
FAccountId USessionInformation::GetPlayerStateAccountId(const APlayerState* PlayerState)
{
	if (!PlayerState)
	{
		return FAccountId();
	}
	const FUniqueNetIdRepl& Id = PlayerState->GetUniqueId();
	if (!Id.IsOnlineServicesId())
	{
		return FAccountId();
	}
	// The player state carries the id in its replicated form. The registry of the id's provider
	// turns those bytes into the account id this process uses.
	return FOnlineIdRegistryRegistry::Get().ToAccountId(static_cast<EOnlineServices>(Id.GetOnlineServicesType()), Id.GetReplicationData());
}

// A member matches through its player state's id or through an account of its online user. The
// second way finds members the services reported before their player appeared in the world, and
// players whose account on another backend is the one asked for.
int32 USessionInformation::FindMemberIndex(const FAccountId& AccountId) const
{
	// The invalid id would match every player state without an account.
	if (!AccountId.IsValid())
	{
		return INDEX_NONE;
	}
	for (int32 Index = 0; Index < Members.Num(); ++Index)
	{
		const USessionMemberInformation* Member = Members[Index].Get();
		if (!Member)
		{
			continue;
		}
		const APlayerState* PlayerState = Member->GetPlayerState();
		if (IsValid(PlayerState) && GetPlayerStateAccountId(PlayerState) == AccountId)
		{
			return Index;
		}
		const UOnlineUserInfo* User = Member->GetOnlineUserInfo();
		if (IsValid(User) && User->GetUserBackendLinkForAccountId(AccountId))
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

USessionMemberInformation* USessionInformation::FindMember(const FAccountId& AccountId) const
{
	const int32 Index = FindMemberIndex(AccountId);
	return Index == INDEX_NONE ? nullptr : Members[Index].Get();
}

// The member is created inside this session but is not yet part of it: AppendMember has to follow,
// or nothing in Members refers to it.
USessionMemberInformation* USessionInformation::MakeMember(APlayerState* PlayerState, UOnlineUserInfo* OnlineUser)
{
	USessionMemberInformation* Member = NewObject<USessionMemberInformation>(this);
	Member->SetPlayerState(PlayerState);
	Member->SetOnlineUserInfo(OnlineUser);
	return Member;
}

// Does not look for duplicates; callers search for an existing member first. The broadcast is
// needed because adding to the array does not notify listeners by itself.
void USessionInformation::AppendMember(USessionMemberInformation* Member)
{
	Members.Add(Member);
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Members);
}

void USessionInformation::SetHost(USessionMemberInformation* NewHost)
{
	UE_MVVM_SET_PROPERTY_VALUE(Host, NewHost);
}

ULocalUserInfo* USessionInformation::GetFirstLocalUser() const
{
	return GetFirstLocalUserOf(GetTypedOuter<UGameInstance>());
}

// Looks up the online user of an account and passes both to Placement, one of the two handlers
// below. The account id travels along because the handler must search the members again once the
// answer arrives. Without a valid local user or the user subsystem nothing happens and Placement
// is not called.
void USessionInformation::ResolveAndPlace(ULocalUserInfo* LocalUser, const FAccountId& AccountId, void (USessionInformation::*Placement)(FAccountId, UOnlineUserInfo*))
{
	UCommonUserSubsystem* UserSubsystem = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GetTypedOuter<UGameInstance>());
	if (!IsValid(LocalUser) || !UserSubsystem)
	{
		return;
	}
	UserSubsystem->ResolveOnlineUser(LocalUser, AccountId).Next([WeakThis = TWeakObjectPtr<USessionInformation>(this), AccountId, Placement](UOnlineUserInfo* OnlineUser)
	{
		// The session may have been destroyed while the look-up ran; the answer is then dropped.
		if (USessionInformation* This = WeakThis.Get())
		{
			(This->*Placement)(AccountId, OnlineUser);
		}
	});
}

void USessionInformation::HandleSessionMemberResolved(FAccountId AccountId, UOnlineUserInfo* OnlineUser)
{
	// Searched now and not when the look-up began: the player may have joined through
	// AddSessionMember in the meantime, and a second entry would count that person twice.
	if (USessionMemberInformation* Member = FindMember(AccountId))
	{
		Member->SetOnlineUserInfo(OnlineUser);
		return;
	}
	AppendMember(MakeMember(nullptr, OnlineUser));
}

// An owner who is already a member becomes host through the existing entry, so that Host and
// Members share one object. Otherwise a new member takes both places.
void USessionInformation::HandleSessionOwnerResolved(FAccountId AccountId, UOnlineUserInfo* OnlineUser)
{
	if (USessionMemberInformation* Member = FindMember(AccountId))
	{
		SetHost(Member);
		return;
	}
	USessionMemberInformation* Member = MakeMember(nullptr, OnlineUser);
	// Host is set before the member is appended, so listeners to the change of Members already
	// find the new host.
	SetHost(Member);
	AppendMember(Member);
}

// Adds or removes the user on each backend of the session where that user has an account. A user
// with accounts on two of three backends is registered on those two and the third is skipped. A
// null user, as an unsuccessful look-up may give, changes nothing.
void USessionInformation::RegisterOnBackends(UOnlineUserInfo* OnlineUser, bool bAdd) const
{
	if (!IsValid(OnlineUser))
	{
		return;
	}
	for (const TObjectPtr<UOnlineSessionBackendLink>& SessionLink : Backends)
	{
		UOnlineIntegrationBackend* Backend = SessionLink ? SessionLink->GetOnlineBackend() : nullptr;
		const UOnlineUserBackendLink* UserLink = Backend ? OnlineUser->GetUserBackend(Backend) : nullptr;
		if (!IsValid(UserLink))
		{
			continue;
		}
		const TSharedPtr<IOnlineServices>& Services = Backend->GetServices();
		const ISessionsPtr Sessions = Services ? Services->GetSessionsInterface() : nullptr;
		if (!Sessions)
		{
			continue;
		}
		// Not awaited: the services report the member change back as a session update.
		if (bAdd)
		{
			Sessions->AddSessionMember(FAddSessionMember::Params{UserLink->GetAccountId(), NAME_GameSession});
		}
		else
		{
			Sessions->RemoveSessionMember(FRemoveSessionMember::Params{UserLink->GetAccountId(), NAME_GameSession});
		}
	}
}

void USessionInformation::BroadcastOnlineTelemetry(EOnlineSessionFeatureType FeatureType) const
{
	if (UCommonUserSubsystem* UserSubsystem = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GetTypedOuter<UGameInstance>()))
	{
		UserSubsystem->mOnOnlineTelemetryUpdated.Broadcast(FeatureType);
	}
}

// Ties a player of this world to a member, creating one if none fits, and registers the user on
// the backends. A repeated call for the same player state finds the same member again. The member
// is returned at once, but its online user may still be missing, because an unknown one is looked
// up asynchronously.
USessionMemberInformation* USessionInformation::AddSessionMember(APlayerState* PlayerState)
{
	if (!PlayerState)
	{
		return nullptr;
	}
	const FAccountId AccountId = GetPlayerStateAccountId(PlayerState);
	USessionMemberInformation* Member = nullptr;
	for (const TObjectPtr<USessionMemberInformation>& Candidate : Members)
	{
		if (!Candidate)
		{
			continue;
		}
		// The player state itself is the surest match and needs no account, so it also works for a
		// player whose id is not of the online services.
		if (Candidate->GetPlayerState() == PlayerState)
		{
			Member = Candidate.Get();
			break;
		}
		// A member known from the services, not yet tied to a player of this world.
		const UOnlineUserInfo* User = Candidate->GetOnlineUserInfo();
		// A member that already has a live player state is left alone even if the account fits.
		// The id check keeps a player without an account from being matched by the invalid id.
		if (!IsValid(Candidate->GetPlayerState()) && IsValid(User) && AccountId.IsValid() && User->GetUserBackendLinkForAccountId(AccountId))
		{
			Member = Candidate.Get();
			if (!Member->GetPlayerState())
			{
				Member->SetPlayerState(PlayerState);
			}
			break;
		}
	}
	if (!Member)
	{
		// The online user is not known yet; the look-up below supplies it.
		Member = MakeMember(PlayerState, nullptr);
		AppendMember(Member);
	}
	if (!IsValid(Member))
	{
		return Member;
	}

	UOnlineUserInfo* OnlineUser = Member->GetOnlineUserInfo();
	// A member the services reported first usually brings its user along, so registration needs no
	// look-up.
	if (IsValid(OnlineUser))
	{
		RegisterOnBackends(OnlineUser, true);
	}
	else
	{
		UGameInstance* GameInstance = PlayerState->GetGameInstance();
		UCommonUserSubsystem* UserSubsystem = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance);
		ULocalUserInfo* FirstUser = GetFirstLocalUserOf(GameInstance);
		if (UserSubsystem && IsValid(FirstUser))
		{
			// Both objects are held weakly. If the player leaves and the member is collected
			// before the answer, nothing is registered.
			UserSubsystem->ResolveOnlineUser(FirstUser, AccountId)
				.Next([WeakThis = TWeakObjectPtr<USessionInformation>(this), WeakMember = TWeakObjectPtr<USessionMemberInformation>(Member)](UOnlineUserInfo* Resolved)
				{
					USessionInformation* This = WeakThis.Get();
					USessionMemberInformation* ResolvedMember = WeakMember.Get();
					if (This && ResolvedMember)
					{
						This->HandleNewMemberUserResolved(ResolvedMember, Resolved);
					}
				});
		}
	}

	// The step from one member to two is where the session becomes a shared one. A third member
	// sends no new telemetry. Without the console variable the session is reported as plain
	// multiplayer.
	if (Members.Num() == 2)
	{
		const IConsoleVariable* CrossPlay = IConsoleManager::Get().FindConsoleVariable(AllowedCrossPlayVariable);
		BroadcastOnlineTelemetry(CrossPlay && CrossPlay->GetBool() ? EOnlineSessionFeatureType::OSFT_Crossplay : EOnlineSessionFeatureType::OSFT_OnlineMultiplayer);
	}
	return Member;
}

void USessionInformation::HandleNewMemberUserResolved(USessionMemberInformation* Member, UOnlineUserInfo* OnlineUser)
{
	// Stored even when it is null; registration needs a valid user.
	Member->SetOnlineUserInfo(OnlineUser);
	if (IsValid(OnlineUser))
	{
		RegisterOnBackends(OnlineUser, true);
	}
}

// Takes the player out of Members first and off the backends later, once the online user is
// resolved. A player state that belongs to no member ends the call early, so no look-up or
// telemetry follows.
void USessionInformation::RemoveSessionMember(APlayerState* PlayerState)
{
	if (!PlayerState)
	{
		return;
	}
	// Matched by player state alone. A member known just from the services has no player state and
	// therefore stays.
	const int32 Removed = Members.RemoveAll([PlayerState](const TObjectPtr<USessionMemberInformation>& Member) { return Member && Member->GetPlayerState() == PlayerState; });
	if (Removed == 0)
	{
		return;
	}
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Members);

	UGameInstance* GameInstance = PlayerState->GetGameInstance();
	UCommonUserSubsystem* UserSubsystem = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance);
	ULocalUserInfo* FirstUser = GetFirstLocalUserOf(GameInstance);
	if (UserSubsystem && IsValid(FirstUser))
	{
		// The user is looked up again by account instead of being taken from the member, which has
		// already left the array. The account id is read now, as the player state may be gone when
		// the answer arrives.
		UserSubsystem->ResolveOnlineUser(FirstUser, GetPlayerStateAccountId(PlayerState)).Next([WeakThis = TWeakObjectPtr<USessionInformation>(this)](UOnlineUserInfo* Resolved)
		{
			if (USessionInformation* This = WeakThis.Get())
			{
				This->HandleRemovedMemberUserResolved(Resolved);
			}
		});
	}

	// Counterpart of the check for two members in AddSessionMember: going from two to one means
	// the remaining player is alone. Removing the last member sends nothing.
	if (Members.Num() == 1)
	{
		BroadcastOnlineTelemetry(EOnlineSessionFeatureType::OSFT_Off);
	}
}

void USessionInformation::HandleRemovedMemberUserResolved(UOnlineUserInfo* OnlineUser)
{
	RegisterOnBackends(OnlineUser, false);
}

void USessionInformation::TryUpdateRecentPlayers()
{
	const UWorld* World = GetWorld();
	// Goes through the world's game instance, so without a world there is no first user and the
	// update is skipped.
	ULocalUserInfo* FirstUser = GetFirstLocalUserOf(World ? World->GetGameInstance() : nullptr);
	if (!IsValid(FirstUser))
	{
		return;
	}
	UpdateRecentlyPlayedWith(FirstUser);
}

// Reports the remote players of this session as recent players through the legacy online
// subsystem, which has its own identity and friends interfaces beside the online services used
// elsewhere here. The report is sent in one call, and just when there is at least one player to
// name.
void USessionInformation::UpdateRecentlyPlayedWith(ULocalUserInfo* LocalUser)
{
	IOnlineSubsystem* Subsystem = FOnlineSubsystemModule::Get().GetOnlineSubsystem(RecentPlayersSubsystemName);
	if (!Subsystem)
	{
		return;
	}
	const IOnlineIdentityPtr Identity = Subsystem->GetIdentityInterface();
	if (!Identity)
	{
		return;
	}
	// The reporting account is the legacy subsystem's first local user. LocalUser serves just to
	// check for a platform backend.
	const FUniqueNetIdPtr UserId = Identity->GetUniquePlayerId(0);

	TArray<FReportPlayedWithUser> Players;
	const UOnlineUserBackendLink* PlatformLink = IsValid(LocalUser) ? LocalUser->GetPlatformBackend() : nullptr;
	// Without a platform backend the list stays empty, and the check further down then ends the
	// call.
	if (IsValid(PlatformLink) && PlatformLink->GetOnlineBackend())
	{
		for (const TObjectPtr<USessionMemberInformation>& Member : Members)
		{
			const APlayerState* PlayerState = Member ? Member->GetPlayerState() : nullptr;
			if (!IsValid(PlayerState))
			{
				continue;
			}
			const APlayerController* Controller = PlayerState->GetPlayerController();
			// Players on this machine are left out: nobody meets themselves. On a client, the
			// player states of others have no controller here and so pass this check.
			if (IsValid(Controller) && Controller->IsLocalController())
			{
				continue;
			}
			// A player is named by its unique id; one without an id cannot be reported.
			if (FUniqueNetIdPtr PlayerId = MakeReportedId(PlayerState->GetUniqueId()))
			{
				Players.Add(FReportPlayedWithUser(PlayerId.ToSharedRef(), FString()));
			}
		}
	}

	const IOnlineFriendsPtr Friends = Subsystem->GetFriendsInterface();
	// Checked after the list is built, since an empty list and a missing interface or user id end
	// the same way: nothing is sent.
	if (Players.IsEmpty() || !Friends || !UserId || !UserId->IsValid())
	{
		return;
	}
	Friends->AddRecentPlayers(*UserId, Players, FString(), FOnAddRecentPlayersComplete());
}

// Host-side changes ---------------------------------------------------------------------------

namespace
{
	// The services' session of the link's id on its backend; null when it cannot be fetched.
	TSharedPtr<const ISession> FetchSession(const ISessionsPtr& SessionsInterface, const FOnlineSessionId& SessionId)
	{
		TOnlineResult<FGetSessionById> Result = SessionsInterface->GetSessionById(FGetSessionById::Params{SessionId});
		if (Result.IsError())
		{
			return nullptr;
		}
		return Result.GetOkValue().Session;
	}

	// Null stands for a missing backend, missing services and a missing interface alike, so
	// callers need a single check.
	ISessionsPtr SessionsOf(const UOnlineIntegrationBackend* Backend)
	{
		const TSharedPtr<IOnlineServices>& Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
		return Services ? Services->GetSessionsInterface() : nullptr;
	}

	// The invalid id stands for a user without an account on the backend, which is how
	// ApplyProfile recognises backends to skip.
	FAccountId AccountOn(const UOnlineUserInfo* OnlineUser, const UOnlineIntegrationBackend* Backend)
	{
		const UOnlineUserBackendLink* Link = IsValid(OnlineUser) ? OnlineUser->GetUserBackend(Backend) : nullptr;
		return Link ? Link->GetAccountId() : FAccountId();
	}

	void SendSettingsUpdate(const ISessionsPtr& SessionsInterface, FUpdateSessionSettings::Params&& Params)
	{
		// Not awaited: the change comes back as a session update.
		SessionsInterface->UpdateSessionSettings(std::move(Params));
	}
}

// Lets the host change custom settings. The call is ignored unless the player is local and its
// online user is the one held by the host member. With backends, just the differences are sent and
// CustomSettings here is not touched; it is written directly only when there are none.
void USessionInformation::UpdateCustomSettings(APlayerController* Player, const TArray<FCustomOnlineSessionSetting>& Settings)
{
	if (!IsValid(Player) || !Player->IsLocalController())
	{
		return;
	}
	const UCommonUserSubsystem* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GetTypedOuter<UGameInstance>());
	ULocalUserInfo* LocalUser = Users ? Users->GetUserInfoForLocalPlayer(Player->GetLocalPlayer()) : nullptr;
	const USessionMemberInformation* HostMember = Host.Get();
	// The null check on the local user's online user matters: without it, a host whose user is
	// still unresolved would equal a local player without one, null against null.
	if (!LocalUser || !IsValid(HostMember) || !LocalUser->GetOnlineUserInfo() || HostMember->GetOnlineUserInfo() != LocalUser->GetOnlineUserInfo())
	{
		return;
	}

	// No service will report the change back, so it is applied here. Existing settings get the new
	// data but keep their other fields, and listeners are told once for the whole batch, and only
	// if something differs.
	if (Backends.IsEmpty())
	{
		bool bChanged = false;
		for (const FCustomOnlineSessionSetting& Setting : Settings)
		{
			FCustomOnlineSessionSetting* Held = CustomSettings.Find(Setting.Name);
			if (!Held)
			{
				CustomSettings.Add(Setting.Name, Setting);
				bChanged = true;
			}
			else if (Held->Data != Setting.Data)
			{
				Held->Data = Setting.Data;
				bChanged = true;
			}
		}
		if (bChanged)
		{
			UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(CustomSettings);
		}
		return;
	}

	for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Backends)
	{
		UOnlineIntegrationBackend* Backend = IsValid(Link) ? Link->GetOnlineBackend() : nullptr;
		const UOnlineUserBackendLink* UserLink = Backend ? LocalUser->GetUserBackend(Backend) : nullptr;
		const ISessionsPtr SessionsInterface = SessionsOf(Backend);
		if (!UserLink || !SessionsInterface)
		{
			continue;
		}
		// Fetched from the services and not taken from CustomSettings, so the comparison below is
		// made against what this backend holds, which may differ from another backend's copy.
		const TSharedPtr<const ISession> Session = FetchSession(SessionsInterface, Link->GetSessionId());
		if (!Session)
		{
			continue;
		}
		TOnlineResult<FGetSessionByName> Named = SessionsInterface->GetSessionByName(FGetSessionByName::Params{NAME_GameSession});
		// The update addresses the session by name, not by id. If the name now stands for another
		// session, sending would change the wrong one, so the backend is skipped.
		if (Named.IsError() || Named.GetOkValue().Session->GetSessionId() != Session->GetSessionId())
		{
			continue;
		}
		FUpdateSessionSettings::Params Params;
		Params.LocalAccountId = UserLink->GetAccountId();
		Params.SessionName = NAME_GameSession;
		const FCustomSessionSettingsMap& Current = Session->GetSessionSettings().CustomSettings;
		for (const FCustomOnlineSessionSetting& Setting : Settings)
		{
			const FCustomSessionSetting* Held = Current.Find(Setting.Name);
			// With A=1 and B=2 held and A=1, B=3 and C=4 requested, just B and C go into the
			// update.
			if (!Held || Held->Data != Setting.Data)
			{
				FCustomSessionSetting Value;
				Value.Data = Setting.Data;
				Value.Visibility = static_cast<ESchemaAttributeVisibility>(0);
				Value.ID = 0;
				Params.Mutations.UpdatedCustomSettings.Add(Setting.Name, std::move(Value));
			}
		}
		SendSettingsUpdate(SessionsInterface, std::move(Params));
	}
	// Runs without waiting for the updates; the presence values do not depend on the new settings.
	UpdatePresenceForSessionMembers();
}

// Sends the profile's settings and join policy to each backend where the host has an account. The
// profile name becomes current even when no backend took an update, so a session without backends
// can change profile too. Without a definition nothing happens.
void USessionInformation::ApplyProfile(FName ProfileName)
{
	const USessionDefinition* Definition = SessionDefinition.Get();
	if (!Definition)
	{
		return;
	}
	const UOnlineUserInfo* HostUser = IsValid(Host) ? Host->GetOnlineUserInfo() : nullptr;
	for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Backends)
	{
		const UOnlineIntegrationBackend* Backend = IsValid(Link) ? Link->GetOnlineBackend() : nullptr;
		const ISessionsPtr SessionsInterface = SessionsOf(Backend);
		const FAccountId HostAccount = AccountOn(HostUser, Backend);
		if (!SessionsInterface || !HostAccount.IsValid())
		{
			continue;
		}
		// Built anew for each backend, because the profile may hold settings and a join policy of
		// its own for that backend.
		FUpdateSessionSettings::Params Params = Definition->MakeSessionSettingsUpdateParams(Backend->GetServiceProviderName(), ProfileName);
		Params.LocalAccountId = HostAccount;
		Params.SessionName = NAME_GameSession;
		SendSettingsUpdate(SessionsInterface, std::move(Params));
	}
	// Set before the presence update, which reads CurrentProfile to decide on the invite-only
	// value. The other way round, presence would show the previous profile.
	UE_MVVM_SET_PROPERTY_VALUE(CurrentProfile, ProfileName);
	UpdatePresenceForSessionMembers();
}

// Opens or closes the session to new members on its backends. Works only when the first local user
// is the host, and does nothing for a session without a definition or without backends.
void USessionInformation::ApplyAllowNewMembers(bool bAllowNewMembers)
{
	const ULocalUserInfo* FirstUser = GetFirstLocalUser();
	const UOnlineUserInfo* FirstOnlineUser = IsValid(FirstUser) ? FirstUser->GetOnlineUserInfo() : nullptr;
	if (!FirstOnlineUser || !SessionDefinition || Backends.IsEmpty() || !IsValid(Host) || Host->GetOnlineUserInfo() != FirstOnlineUser)
	{
		return;
	}
	for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Backends)
	{
		const UOnlineIntegrationBackend* Backend = IsValid(Link) ? Link->GetOnlineBackend() : nullptr;
		const ISessionsPtr SessionsInterface = SessionsOf(Backend);
		if (!SessionsInterface)
		{
			continue;
		}
		FUpdateSessionSettings::Params Params;
		Params.LocalAccountId = AccountOn(FirstOnlineUser, Backend);
		Params.SessionName = NAME_GameSession;
		// The only mutation set, so the join policy and the custom settings are not part of this
		// update.
		Params.Mutations.bAllowNewMembers = bAllowNewMembers;
		SendSettingsUpdate(SessionsInterface, std::move(Params));
	}
}

// Writes the state of the session into the presence of the local players, then tells the
// coordinator. Without a valid game session actor or a world, no presence is changed and no
// broadcast is made.
void USessionInformation::UpdatePresenceForSessionMembers() const
{
	if (!IsValid(GameSessionActor))
	{
		return;
	}
	// Taken once, so that each local player and the broadcast below carry the same time.
	const FDateTime Now = FDateTime::UtcNow();
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	const UCommonUserSubsystem* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(World->GetGameInstance());
	// One look-up for every local player: they share the session's profile.
	FSessionSettingsProfile Profile;
	const bool bHasProfile = SessionDefinition && SessionDefinition->GetProfile(CurrentProfile, Profile);
	const FString InviteOnlyKey = UE::OnlineIntegration::SessionKeys::ConsoleInviteOnly().ToString();
	const FString TimestampKey = UE::OnlineIntegration::SessionKeys::LastGameSessionUpdateTimestampUTC().ToString();
	// Whole seconds since the Unix epoch, as decimal text: one minute after it would be "60". Two
	// updates within the same second therefore give the same text.
	const FString TimestampText = FString::Printf("%lld", static_cast<long long>(Now.ToUnixTimestamp()));
	for (const TWeakObjectPtr<APlayerController>& WeakController : World->GetPlayerControllers())
	{
		const APlayerController* Controller = WeakController.Get();
		if (!IsValid(Controller) || !Controller->IsLocalController() || !Users)
		{
			continue;
		}
		ULocalUserInfo* LocalUser = Users->GetUserInfoForLocalPlayer(Controller->GetLocalPlayer());
		if (!LocalUser)
		{
			continue;
		}
		// With an unknown profile the invite-only value is neither set nor cleared, so what an
		// earlier profile wrote remains.
		if (bHasProfile)
		{
			if (Profile.bConsoleInviteOnly)
			{
				// The key works as a flag: its presence carries the meaning and its value is
				// empty. That is why the other case clears the property instead of writing a
				// different value.
				LocalUser->SetPresenceValue(InviteOnlyKey, FString());
			}
			else
			{
				LocalUser->ClearPresenceProperty(InviteOnlyKey);
			}
		}
		// Written for each local player with a user, whether or not the profile is known, so that
		// a change in the session alters the presence even when the invite-only flag stays the
		// same.
		LocalUser->SetPresenceValue(TimestampKey, TimestampText);
	}
	if (UOnlineSessionCoordinatorSubsystem* Coordinator = World->GetSubsystem<UOnlineSessionCoordinatorSubsystem>())
	{
		// Sent after the local presence values are set, so that whoever reacts to it locally finds
		// them up to date.
		Coordinator->BroadcastPresenceUpdate(Now);
	}
}
