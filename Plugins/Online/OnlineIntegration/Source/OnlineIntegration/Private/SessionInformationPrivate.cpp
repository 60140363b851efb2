/*
 * Keeps one session's observable state in step with the online services. Data comes in by three
 * ways: a primary link adopted together with its session object, a pushed session update, and a
 * lookup that RefreshCachedData starts and HandleRefreshFound finishes. Adoption and lookup both
 * go through UpdateFromOnlineSession, which applies a whole snapshot, while a pushed update
 * carries differences. Either way, account ids go to ResolveAndPlace and settings go through a
 * merge whose result NotifySettingsMerged announces. A refresh looks nothing up until
 * SessionBackend is set, which adopting a primary link does.
 */
#include "SessionInformationPrivate.h"

#include "CommonSessionSubsystem.h"
#include "GameFramework/GameSession.h"
#include "Engine/GameInstance.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationState.h"
#include "OnlineSessionBackendLinkPrivate.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"
#include "SessionDefinition.h"
#include "SessionMemberInformation.h"

using namespace UE::Online;
using namespace UE::OnlineIntegration;

IMPLEMENT_UCLASS(USessionInformationPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

namespace
{
	constexpr float RecentPlayersUpdateSeconds = 10.0f;

	// Yields null for a null or dying backend and for one without a state, so callers can pass a
	// backend they have not checked.
	ULocalUserInfo* GetFirstLocalUserOf(const UOnlineIntegrationBackend* Backend)
	{
		const UOnlineIntegrationState* State = IsValid(Backend) ? Backend->GetOnlineIntegrationState() : nullptr;
		return State ? State->GetFirstUserInfo() : nullptr;
	}

	ISessionsPtr GetSessionsOf(const UOnlineIntegrationBackend* Backend)
	{
		const TSharedPtr<IOnlineServices>& Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
		return Services ? Services->GetSessionsInterface() : nullptr;
	}
}

// The link enters Backends before the checks for a primary link, so a primary link that comes
// without a session object or a backend is logged and stays listed, while SessionBackend keeps its
// old value.
void USessionInformationPrivate::AddSessionBackend(UOnlineSessionBackendLink* Link, bool bPrimary, const TSharedPtr<const ISession>& Session)
{
	if (!Link)
	{
		UE_LOG(LogCommonSession, Error, "AddSessionBackend called without a session backend link");
		return;
	}
	// Adopting the same link twice leaves one entry and sends no second notice, but the steps
	// after this still run.
	if (!Backends.Contains(Link))
	{
		Backends.Add(Link);
		UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Backends);
	}
	if (UOnlineSessionBackendLinkPrivate* PrivateLink = Cast<UOnlineSessionBackendLinkPrivate>(Link))
	{
		PrivateLink->SetOnlineSession(this);
	}
	if (!bPrimary)
	{
		return;
	}
	UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
	if (!Session || !Backend)
	{
		UE_LOG(LogCommonSession, Error, "AddSessionBackend: the main session needs its session object and a link with a backend");
		return;
	}
	// The snapshot is applied before SessionBackend changes, so whoever listens to SessionBackend
	// finds the session's settings and connection limit already in place.
	UpdateFromOnlineSession(Session.ToSharedRef(), Link);
	UE_MVVM_SET_PROPERTY_VALUE(SessionBackend, Link);

	const ISessionsPtr Sessions = GetSessionsOf(Backend);
	if (!Sessions)
	{
		return;
	}
	// A failed lookup ends quietly: the snapshot and SessionBackend from above stay, but the owner
	// is not resolved.
	const TOnlineResult<FGetSessionById> Fetched = Sessions->GetSessionById(FGetSessionById::Params{Link->GetSessionId()});
	if (!Fetched.IsOk())
	{
		return;
	}
	// Held here: a placement that completes at once may refresh the services' session objects.
	const TSharedRef<const ISession> MainSession = Fetched.GetOkValue().Session;
	ULocalUserInfo* FirstUser = GetFirstLocalUserOf(Backend);
	ResolveAndPlace(FirstUser, MainSession->GetOwnerAccountId(), &USessionInformationPrivate::HandleSessionOwnerResolved);
	for (const FAccountId& MemberId : MainSession->GetSessionMembers())
	{
		ResolveAndPlace(FirstUser, MemberId, &USessionInformationPrivate::HandleSessionMemberResolved);
	}
}

void USessionInformationPrivate::StartRecentPlayersTimer()
{
	// Each snapshot passes through here, so the flag keeps it to one timer. It is set only once
	// the timer is, which lets a later snapshot try again when no game instance was found among
	// the outers.
	if (bIsRegisteredForRecentPlayersUpdate)
	{
		return;
	}
	// The game instance's timers: the report goes on across map loads for as long as this lives.
	UGameInstance* GameInstance = GetTypedOuter<UGameInstance>();
	if (!GameInstance)
	{
		return;
	}
	// The interval is also the first delay, so calls fall due after about 10, 20 and 30 seconds
	// and so on. The function is bound by its name as text: renaming it means changing this string
	// too, and the compiler does not catch a mismatch.
	GameInstance->GetTimerManager().SetTimer(mRecentPlayersUpdateTimer, FTimerDelegate::CreateUFunction(this, FName("TryUpdateRecentPlayers")), RecentPlayersUpdateSeconds, true,
		RecentPlayersUpdateSeconds);
	bIsRegisteredForRecentPlayersUpdate = true;
}

void USessionInformationPrivate::UpdateFromOnlineSession(const TSharedRef<const ISession>& Session, UOnlineSessionBackendLink* SessionLink)
{
	StartRecentPlayersTimer();

	ULocalUserInfo* FirstUser = GetFirstLocalUserOf(SessionLink ? SessionLink->GetOnlineBackend() : nullptr);
	for (const FAccountId& MemberId : Session->GetSessionMembers())
	{
		ResolveAndPlace(FirstUser, MemberId, &USessionInformationPrivate::HandleSessionMemberResolved);
	}

	const FSessionSettings& Settings = Session->GetSessionSettings();
	// The merge works on CustomSettings itself and reports in Merged what it changed, so listeners
	// called by the notice already read the merged settings.
	FSessionSettingsMergeResult Merged;
	MergeSessionSnapshot(CustomSettings, Settings.CustomSettings, Merged);
	NotifySettingsMerged(Merged);
	SetNumMaxConnections(static_cast<int32>(Settings.NumMaxConnections));
}

// Accounts the update does not name keep their members, and a connection limit it does not set
// keeps its stored value.
void USessionInformationPrivate::HandleSessionUpdated(const FSessionUpdate& SessionUpdate, UOnlineIntegrationBackend* Backend)
{
	ULocalUserInfo* FirstUser = GetFirstLocalUserOf(Backend);
	for (const FAccountId& Joined : SessionUpdate.AddedSessionMembers)
	{
		ResolveAndPlace(FirstUser, Joined, &USessionInformationPrivate::HandleSessionMemberResolved);
	}
	for (const FAccountId& Left : SessionUpdate.RemovedSessionMembers)
	{
		// An account without a member is passed over. The Members notice goes out once for each
		// removed id, so two leavers give two notices.
		const int32 Index = FindMemberIndex(Left);
		if (Index != INDEX_NONE)
		{
			Members.RemoveAt(Index);
		}
		UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Members);
	}
	// The owner is the host member, which an owner change does not move.
	if (!SessionUpdate.SessionSettingsChanges.IsSet())
	{
		return;
	}
	const FSessionSettingsChanges& Changes = *SessionUpdate.SessionSettingsChanges;
	FSessionSettingsMergeResult Merged;
	MergeSessionSettingsChanges(CustomSettings, Changes, Merged);
	NotifySettingsMerged(Merged);
	if (Changes.NumMaxConnections.IsSet())
	{
		SetNumMaxConnections(static_cast<int32>(*Changes.NumMaxConnections));
	}
}

// An empty list raises no event. A merge that removed one attribute and updated two raises the
// removed event with one entry and the updated event with two, then a single field notice.
void USessionInformationPrivate::NotifySettingsMerged(const FSessionSettingsMergeResult& Result)
{
	if (!Result.Removed.IsEmpty())
	{
		OnSessionAttributesRemoved.Broadcast(Result.Removed);
	}
	if (!Result.Added.IsEmpty())
	{
		OnSessionAttributesAdded.Broadcast(Result.Added);
	}
	if (!Result.Updated.IsEmpty())
	{
		OnSessionAttributesUpdated.Broadcast(Result.Updated);
	}
	if (Result.HasChanges())
	{
		UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(CustomSettings);
	}
}

void USessionInformationPrivate::SetNumMaxConnections(int32 InNumMaxConnections)
{
	UE_MVVM_SET_PROPERTY_VALUE(NumMaxConnections, InNumMaxConnections);
}

// Queuing comes first and does not depend on the lookup. The lookup needs a valid SessionBackend,
// a first local user with a valid account on that same backend, and a sessions interface; if one
// is missing, the method ends quietly.
void USessionInformationPrivate::RefreshCachedData(FDateTime UpdateTimestampUtc)
{
	USessionInformation::RefreshCachedData(UpdateTimestampUtc);
	if (UCommonSessionSubsystem* SessionSubsystem = Cast<UCommonSessionSubsystem>(GetOuter()))
	{
		SessionSubsystem->EnqueueSessionDataUpdate(this);
	}

	const UOnlineSessionBackendLink* Link = SessionBackend.Get();
	if (!IsValid(Link))
	{
		return;
	}
	UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
	const ULocalUserInfo* FirstUser = GetFirstLocalUserOf(Backend);
	const UOnlineUserBackendLink* UserLink = IsValid(FirstUser) ? FirstUser->GetUserBackend(Backend) : nullptr;
	const ISessionsPtr Sessions = GetSessionsOf(Backend);
	if (!IsValid(UserLink) || !UserLink->GetAccountId().IsValid() || !Sessions)
	{
		return;
	}
	FFindSessions::Params Params;
	Params.LocalAccountId = UserLink->GetAccountId();
	// The search names one session id, so a single result is enough.
	Params.MaxResults = 1;
	Params.SessionId = Link->GetSessionId();
	Sessions->FindSessions(std::move(Params)).OnComplete(this, &USessionInformationPrivate::HandleRefreshFound);
}

void USessionInformationPrivate::HandleRefreshFound(const TOnlineResult<FFindSessions>& Result)
{
	const FFindSessions::Result* Found = Result.TryGetOkValue();
	// The search can finish later than the call that started it, so the link is read afresh, and a
	// missing one ends the refresh.
	UOnlineSessionBackendLink* Link = SessionBackend.Get();
	if (!Found || Found->FoundSessionIds.IsEmpty() || !IsValid(Link))
	{
		return;
	}
	const ISessionsPtr Sessions = GetSessionsOf(Link->GetOnlineBackend());
	if (!Sessions)
	{
		return;
	}
	// The search yields only ids; the session object for the snapshot has to be fetched by id.
	const TOnlineResult<FGetSessionById> Fetched = Sessions->GetSessionById(FGetSessionById::Params{Found->FoundSessionIds[0]});
	if (Fetched.IsOk())
	{
		UpdateFromOnlineSession(Fetched.GetOkValue().Session, Link);
	}
}

// A user can have links to several backends, so their accounts are tried in turn and the first one
// that has a member decides the host. Null links are skipped.
void USessionInformationPrivate::SetHostUser(UOnlineUserInfo* OnlineUser)
{
	if (!IsValid(OnlineUser))
	{
		UE_LOG(LogCommonSession, Warning, "SetHostUser called without a valid online user");
		return;
	}
	for (const UOnlineUserBackendLink* Link : OnlineUser->GetUserBackendLinks())
	{
		if (USessionMemberInformation* Member = Link ? FindMember(Link->GetAccountId()) : nullptr)
		{
			SetHost(Member);
			return;
		}
	}
	// Not in Members: the owner's member takes its place as host once the owner is placed.
	SetHost(MakeMember(nullptr, OnlineUser));
}

void USessionInformationPrivate::SetSessionDefinition(USessionDefinition* InSessionDefinition)
{
	UE_MVVM_SET_PROPERTY_VALUE(SessionDefinition, InSessionDefinition);
}

void USessionInformationPrivate::SetCurrentProfile(const FName& InCurrentProfile)
{
	UE_MVVM_SET_PROPERTY_VALUE(CurrentProfile, InCurrentProfile);
}

// The actor is stored before presence is published, so code reached from there that reads
// GameSessionActor gets the new one.
void USessionInformationPrivate::SetGameSessionActor(AGameSession* InGameSessionActor)
{
	UE_MVVM_SET_PROPERTY_VALUE(GameSessionActor, InGameSessionActor);
	UpdatePresenceForSessionMembers();
}
