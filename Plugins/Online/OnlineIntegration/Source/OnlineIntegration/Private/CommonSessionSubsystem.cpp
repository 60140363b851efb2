/*
 * Finds online sessions and resolves them across the backends, reads their attributes and creates
 * the sequences that create or join one. A resolve goes from a session id to its backend link,
 * through a queued search, then to look-ups of the mirror sessions on the other backends, and ends
 * by handing one session information object to its waiters. PendingResolveRequests ties these
 * steps together: completions check it again, because the resolve may have ended meanwhile.
 * Refreshes wait in a separate queue until Tick turns them into searches. The statics write and
 * read the options of travel URLs.
 */
#include "CommonSessionSubsystem.h"

#include "CommonSessionStatics.h"
#include "CommonSessionTags.h"
#include "CommonUserSubsystem.h"
#include "ConnectLobbyArgument.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Misc/CommandLine.h"
#include "Online/OnlineIdRegistry.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineFailureEvents.h"
#include "OnlineFriend.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationStatePrivate.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"
#include "SessionDefinition.h"
#include "OnlineSessionBackendLinkPrivate.h"
#include "OnlineCallJoin.h"
#include "OnlineSessionIdText.h"
#include "SessionBackendLinkRegistry.h"
#include "SessionFindQueues.h"
#include "SessionInformationPrivate.h"
#include "Sessions/GameSessionDeparture.h"
#include "SessionCreationSequence.h"
#include "SessionJoiningSequence.h"
#include "GameFramework/PlayerController.h"
#include "SessionMigrationSequence.h"
#include "UObject/CoreUObjectDelegates.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(UCommonSessionSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("SessionDataUpdateQueue", &UCommonSessionSubsystem::SessionDataUpdateQueue);
	Builder.Function("UpdatePresence", &UCommonSessionSubsystem::UpdatePresence);
	Builder.Function("GetStringAttributeFromSession", &UCommonSessionSubsystem::GetStringAttributeFromSession, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetIntAttributeFromSession", &UCommonSessionSubsystem::GetIntAttributeFromSession, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetDoubleAttributeFromSession", &UCommonSessionSubsystem::GetDoubleAttributeFromSession, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetBoolAttributeFromSession", &UCommonSessionSubsystem::GetBoolAttributeFromSession, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

UCommonSessionSubsystem::UCommonSessionSubsystem()
	: SessionBackendLinksById(MakeUnique<UE::OnlineIntegration::FSessionBackendLinkRegistry>())
	, FindSessionsQueues(std::make_shared<UE::OnlineIntegration::FSessionFindQueues>())
{
}

UCommonSessionSubsystem::~UCommonSessionSubsystem() = default;

void UCommonSessionSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	// Has to come before BindDelegates, which takes the backends from that subsystem's state;
	// without a state it binds nothing.
	Collection.InitializeDependency(UOnlineIntegrationSubsystem::StaticClass());
	if (UEngine* Engine = GEngine)
	{
		// The engine's event outlives this subsystem, so the handle is kept for Deinitialize to
		// remove exactly this binding.
		TravelFailureHandle = Engine->OnTravelFailure().AddUObject(this, &UCommonSessionSubsystem::TravelLocalSessionFailure);
	}
	PostLoadMapHandle = FCoreUObjectDelegates::PostLoadMapWithWorld->AddUObject(this, &UCommonSessionSubsystem::HandlePostLoadMap);
	const UGameInstance* GameInstance = GetGameInstance();
	bIsDedicatedServer = GameInstance && GameInstance->IsDedicatedServerInstance();
	BindDelegates();
}

void UCommonSessionSubsystem::Deinitialize()
{
	if (UEngine* Engine = GEngine)
	{
		Engine->OnTravelFailure().Remove(TravelFailureHandle);
	}
	FCoreUObjectDelegates::PostLoadMapWithWorld->Remove(PostLoadMapHandle);
	TravelFailureHandle.Reset();
	PostLoadMapHandle.Reset();

	// Resolves first, so that the cancelled searches below find no resolve to fail and dispatch
	// nothing while the game shuts down.
	TMap<FOnlineSessionId, FPendingResolvePtr> Resolves = std::move(PendingResolveRequests);
	PendingResolveRequests.Reset();
	for (TPair<FOnlineSessionId, FPendingResolvePtr>& Pair : Resolves)
	{
		// Null tells the waiters that the resolve ended without a session. The map was emptied
		// above, so a waiter that looks for its resolve finds none running.
		EndResolve(Pair.Key, Pair.Value, nullptr);
	}
	FindSessionsQueues->Shutdown();
	SessionDataUpdateQueue.Reset();

	// A session sequence under way can no longer finish once its game has gone: end it now, so
	// that whoever waits for it hears of its end once.
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	USessionMigrationSequence* Pending = State ? State->GetPendingSessionMigrationSequence() : nullptr;
	// A finished sequence has already told its listeners, so only an unfinished one is cancelled.
	if (IsValid(Pending) && !Pending->IsFinished())
	{
		Pending->Cancel();
	}
}

// Binds to the backends that are in the list at the time of the call. Without an integration
// state, or for a backend without a sessions interface, no handler is bound.
void UCommonSessionSubsystem::BindDelegates()
{
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	if (!State)
	{
		return;
	}
	for (const TObjectPtr<UOnlineIntegrationBackend>& Backend : State->GetBackendList())
	{
		if (const ISessionsPtr Sessions = GetSessionsInterface(Backend.Get()))
		{
			// The backend travels along as an extra argument, so one handler serves the whole list
			// and still knows which backend raised the update.
			SessionUpdatedHandles.Add(Sessions->OnSessionUpdated().Add(this, &UCommonSessionSubsystem::HandleSessionUpdated, Backend.Get()));
		}
	}
}

// The update names its session only by the local name, so the handler first gets the session's id
// from the backend, then the link registered for that id, then the information object to pass the
// change to. A name the backend no longer knows ends it before anything is logged.
void UCommonSessionSubsystem::HandleSessionUpdated(const FSessionUpdated& SessionUpdated, UOnlineIntegrationBackend* Backend) const
{
	const TOnlineResult<FGetSessionByName> Session = GetSessionByName(FGetSessionByName::Params{SessionUpdated.SessionName}, Backend);
	if (Session.IsError())
	{
		return;
	}
	const UOnlineSessionBackendLink* Link = SessionBackendLinksById->Find(Session.GetOkValue().Session->GetSessionId());
	// Link is null when no link is registered for the id, and the information may be missing or of
	// another class; in these cases the update is only logged.
	if (USessionInformationPrivate* Information = Link ? Cast<USessionInformationPrivate>(Link->GetOnlineSession()) : nullptr; IsValid(Information))
	{
		Information->HandleSessionUpdated(SessionUpdated.SessionUpdate, Backend);
	}

	const FSessionUpdate& Update = SessionUpdated.SessionUpdate;
	UE_LOG(LogCommonSession, Verbose, "Session update received");
	if (Update.OwnerAccountId.IsSet())
	{
		UE_LOG(LogCommonSession, Verbose, "Updated owner");
	}
	if (!Update.AddedSessionMembers.IsEmpty())
	{
		UE_LOG(LogCommonSession, Verbose, "%d members added", Update.AddedSessionMembers.Num());
	}
	if (!Update.RemovedSessionMembers.IsEmpty())
	{
		UE_LOG(LogCommonSession, Verbose, "%d members removed", Update.RemovedSessionMembers.Num());
	}
	if (Update.SessionSettingsChanges.IsSet())
	{
		UE_LOG(LogCommonSession, Verbose, "Updated session settings");
	}
}

// Removes the user from the session, then leaves it, and fulfils the future with the result of the
// leave. The early exits fulfil it before returning, so the caller can wait on it in those cases
// too.
TFuture<TOnlineResult<FLeaveSession>> UCommonSessionSubsystem::DestroySession(ULocalUserInfo* User, FName SessionName, UOnlineIntegrationBackend* Backend)
{
	using FLeaveResult = TOnlineResult<FLeaveSession>;
	// Shared because both nested callbacks need it and a promise itself cannot be copied into
	// them.
	const std::shared_ptr<TPromise<FLeaveResult>> Promise = std::make_shared<TPromise<FLeaveResult>>();
	TFuture<FLeaveResult> Future = Promise->GetFuture();

	const TSharedPtr<IOnlineServices> Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
	const ISessionsPtr Sessions = Services ? Services->GetSessionsInterface() : nullptr;
	if (!Sessions)
	{
		Promise->SetValue(FLeaveResult(Errors::NotConfigured()));
		return Future;
	}
	const TOnlineResult<FGetSessionByName> Named = Sessions->GetSessionByName(FGetSessionByName::Params{SessionName});
	if (Named.IsError())
	{
		// No session under that name counts as success, so destroying a session that has already
		// gone is not an error.
		Promise->SetValue(FLeaveResult(FLeaveSession::Result{}));
		return Future;
	}

	// The user may be null or unknown to this backend; the account id is then invalid, so the
	// ownership test below fails and no session is reported as ended.
	const UOnlineUserBackendLink* Link = IsValid(User) ? User->GetUserBackend(Backend) : nullptr;
	const FAccountId AccountId = Link ? Link->GetAccountId() : FAccountId();
	// An owner's leave ends the session for everyone; the mirror sessions of the world's game
	// session must end with it.
	const FOnlineSessionId EndedSessionId = AccountId.IsValid() && Named.GetOkValue().Session->GetOwnerAccountId() == AccountId ? Named.GetOkValue().Session->GetSessionId() : FOnlineSessionId();
	const TWeakObjectPtr<UCommonSessionSubsystem> WeakThis(this);
	const TWeakObjectPtr<UOnlineIntegrationBackend> WeakBackend(Backend);
	// The continuation holds the interface weakly: an operation the services never complete must
	// not keep them alive.
	const std::weak_ptr<ISessions> WeakSessions = Sessions;
	// The result of the removal is ignored on purpose: the leave follows either way, and only its
	// result reaches the caller.
	Sessions->RemoveSessionMember(FRemoveSessionMember::Params{AccountId, SessionName}).OnComplete([WeakSessions, AccountId, SessionName, Promise, EndedSessionId, WeakThis, WeakBackend](const TOnlineResult<FRemoveSessionMember>&)
	{
		const std::shared_ptr<ISessions> Sessions = WeakSessions.lock();
		if (!Sessions)
		{
			Promise->SetValue(FLeaveResult(Errors::MissingInterface()));
			return;
		}
		Sessions->LeaveSession(FLeaveSession::Params{AccountId, SessionName, true}).OnComplete([Promise, EndedSessionId, WeakThis, WeakBackend](const FLeaveResult& Result)
		{
			const UCommonSessionSubsystem* This = WeakThis.Get();
			// EndedSessionId is valid only when the user owned the session. A member who merely
			// leaves must not end the mirror sessions for the others.
			if (Result.IsOk() && EndedSessionId.IsValid() && This)
			{
				const UGameInstance* GameInstance = This->GetGameInstance();
				UWorld* World = GameInstance ? GameInstance->GetWorld() : nullptr;
				UOnlineSessionCoordinatorSubsystem* Coordinator = World ? World->GetSubsystem<UOnlineSessionCoordinatorSubsystem>() : nullptr;
				if (IsValid(Coordinator))
				{
					Coordinator->HandleSessionEnded(WeakBackend.Get(), EndedSessionId);
				}
			}
			// Fulfilled after the coordinator was told, so whoever waits on the future finds the
			// end of the session already handled there.
			Promise->SetValue(Result);
		});
	});
	return Future;
}

void UCommonSessionSubsystem::TravelLocalSessionFailure(UWorld* World, ETravelFailure::Type FailureType, const FString& ReasonString)
{
	UGameInstance* GameInstance = GetGameInstance();
	// The engine raises this event for all worlds, so a failure in the world of another game
	// instance is ignored here.
	if (!GameInstance || World != GameInstance->GetWorld())
	{
		return;
	}
	UE_LOG(LogCommonSession, Warning, "TravelLocalSessionFailure(World: %s, FailureType: %s, ReasonString: %s)",
		World ? *World->GetPathName() : "None", ETravelFailure::ToString(FailureType), *ReasonString);
	// The payload is the text an online error of that number logs as: its number in hex, or
	// "Success" for 0.
	const FOnlineError Error(static_cast<FOnlineError::ErrorCodeType>(static_cast<uint32>(FailureType)));
	UE::OnlineIntegration::DispatchFailureEvent(GameInstance, FCommonSessionTags::TravelSessionFailure, Error.GetLogString());
}

void UCommonSessionSubsystem::HandlePostLoadMap(UWorld* World)
{
	// A player who travelled away from its host is no longer in the host's session.
	UE::OnlineIntegration::LeaveGameSessionsLeftBehind(*this, World);
}

// Writes the current time into the presence of each local player, on each backend where that
// player is logged in. Works in two passes: first it collects the local users from the world's
// controllers, then it sends them one shared update.
void UCommonSessionSubsystem::UpdatePresence() const
{
	UE_LOG(LogCommonSession, VeryVerbose, "LateUpdatePresence");
	UGameInstance* GameInstance = GetGameInstance();
	const UWorld* World = GameInstance ? GameInstance->GetWorld() : nullptr;
	const UCommonUserSubsystem* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance);
	if (!World || !Users)
	{
		return;
	}
	TArray<ULocalUserInfoPrivate*> LocalUsers;
	for (const TWeakObjectPtr<APlayerController>& WeakController : World->GetPlayerControllers())
	{
		const APlayerController* Controller = WeakController.Get();
		// A server's world also holds the controllers of remote players; their presence is not
		// ours to write.
		if (!IsValid(Controller) || !Controller->IsLocalController())
		{
			continue;
		}
		if (ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(Users->GetUserInfoForLocalPlayer(Controller->GetLocalPlayer())))
		{
			LocalUsers.Add(User);
		}
	}
	if (LocalUsers.IsEmpty())
	{
		return;
	}

	// Built once before the loop, so each account gets the same timestamp. The value is whole
	// seconds since 1970 in UTC, as text: one day after the start of 1970 would be "86400".
	FPresenceUpdate Update;
	Update.UpdatedProperties.Add(UE::OnlineIntegration::SessionKeys::LastGameSessionUpdateTimestampUTC().ToString(),
		FString::Printf("%lld", static_cast<long long>(FDateTime::UtcNow().ToUnixTimestamp())));
	for (const ULocalUserInfoPrivate* User : LocalUsers)
	{
		const UOnlineUserInfo* OnlineUser = User->GetOnlineUserInfo();
		if (!IsValid(OnlineUser))
		{
			continue;
		}
		for (const TObjectPtr<UOnlineUserBackendLink>& Link : OnlineUser->GetBackendLinkList())
		{
			UOnlineIntegrationBackend* Backend = Link ? Link->GetOnlineBackend() : nullptr;
			if (!IsValid(Backend) || User->GetLoginStatusForBackend(Backend) != ECommonUserLoginStatus::LoggedIn)
			{
				continue;
			}
			const TSharedPtr<IOnlineServices>& Services = Backend->GetServices();
			if (const IPresencePtr Presence = Services ? Services->GetPresenceInterface() : nullptr)
			{
				// A partial update carries only the property to change, so the player's other
				// presence values stay as they are. Nothing waits for the result.
				Presence->PartialUpdatePresence(FPartialUpdatePresence::Params{Link->GetAccountId(), Update});
			}
		}
	}
}

// Custom attributes -------------------------------------------------------------------------------

const FCustomSessionSetting* UCommonSessionSubsystem::FindSessionSetting(const TSharedPtr<const ISession>& Session, FName Key) const
{
	// The pointer leads into the session's own settings, so the caller must hold the session for
	// as long as it uses the setting. The getters below keep it in a local variable for that
	// reason.
	return Session ? Session->GetSessionSettings().CustomSettings.Find(Key) : nullptr;
}

// Gives an empty text for an unknown session as well as for a missing key, so a caller cannot tell
// these from a stored empty text. The other getters fall back in the same way, to 0, 0.0 and
// false.
FString UCommonSessionSubsystem::GetStringAttributeFromSession(const FCommonSession& Session, FName Key) const
{
	const TSharedPtr<const ISession> OnlineSession = GetSession(Session);
	const FCustomSessionSetting* Setting = FindSessionSetting(OnlineSession, Key);
	return Setting ? Setting->Data.GetString() : FString();
}

int64 UCommonSessionSubsystem::GetIntAttributeFromSession(const FCommonSession& Session, FName Key) const
{
	const TSharedPtr<const ISession> OnlineSession = GetSession(Session);
	const FCustomSessionSetting* Setting = FindSessionSetting(OnlineSession, Key);
	return Setting ? Setting->Data.GetInt64() : 0;
}

double UCommonSessionSubsystem::GetDoubleAttributeFromSession(const FCommonSession& Session, FName Key) const
{
	const TSharedPtr<const ISession> OnlineSession = GetSession(Session);
	const FCustomSessionSetting* Setting = FindSessionSetting(OnlineSession, Key);
	return Setting ? Setting->Data.GetDouble() : 0.0;
}

bool UCommonSessionSubsystem::GetBoolAttributeFromSession(const FCommonSession& Session, FName Key) const
{
	const TSharedPtr<const ISession> OnlineSession = GetSession(Session);
	const FCustomSessionSetting* Setting = FindSessionSetting(OnlineSession, Key);
	// Here a stored false and a missing setting look the same; a setting whose absence matters
	// needs another type.
	return Setting && Setting->Data.GetBoolean();
}

// Session ids as text -----------------------------------------------------------------------------

FString UCommonSessionSubsystem::OnlineSessionIdToString(const FOnlineSessionId& SessionId)
{
	return UE::OnlineIntegration::OnlineSessionIdToString(SessionId);
}

FOnlineSessionId UCommonSessionSubsystem::MakeOnlineSessionId(const FString& Text)
{
	return UE::OnlineIntegration::MakeOnlineSessionId(Text);
}

bool UCommonSessionSubsystem::IsProviderNameSupported(const FString& ProviderName)
{
	return UE::OnlineIntegration::IsSessionIdProviderNameSupported(ProviderName);
}

FString UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(UOnlineSessionBackendLink* Link)
{
	return IsValid(Link) ? OnlineSessionIdToString(Link->GetSessionId()) : FString();
}

bool UCommonSessionSubsystem::IsValidSession(const FCommonSession& Session)
{
	return Session.IsValid();
}

// Sessions of a backend ---------------------------------------------------------------------------

ISessionsPtr UCommonSessionSubsystem::GetSessionsInterface(const UOnlineIntegrationBackend* Backend) const
{
	// The cast fails for a null backend as well as for one of another class, so callers may pass
	// on whatever backend they have and need to test only the returned interface.
	const UOnlineIntegrationBackendPrivate* PrivateBackend = Cast<UOnlineIntegrationBackendPrivate>(Backend);
	if (!PrivateBackend)
	{
		return nullptr;
	}
	const TSharedPtr<IOnlineServices> Services = PrivateBackend->GetOnlineServices();
	return Services ? Services->GetSessionsInterface() : nullptr;
}

TOnlineResult<FGetSessionByName> UCommonSessionSubsystem::GetSessionByName(FGetSessionByName::Params&& Params, const UOnlineIntegrationBackend* Backend) const
{
	const ISessionsPtr Sessions = GetSessionsInterface(Backend);
	if (!Sessions)
	{
		return TOnlineResult<FGetSessionByName>(Errors::MissingInterface());
	}
	return Sessions->GetSessionByName(std::move(Params));
}

// Asks the backend for the session by its id directly, without queueing a search. Null covers a
// backend without an interface and an id the backend does not know.
TSharedPtr<const ISession> UCommonSessionSubsystem::GetSession(const FCommonSession& Session) const
{
	const ISessionsPtr Sessions = GetSessionsInterface(Session.GetBackend());
	if (!Sessions)
	{
		return nullptr;
	}
	TOnlineResult<FGetSessionById> Result = Sessions->GetSessionById(FGetSessionById::Params{Session.GetSessionId()});
	if (!Result.IsOk())
	{
		return nullptr;
	}
	return Result.GetOkValue().Session;
}

// Session backend links ---------------------------------------------------------------------------

void UCommonSessionSubsystem::RegisterSessionBackendMapping(const FOnlineSessionId& SessionId, UOnlineSessionBackendLink* Link)
{
	SessionBackendLinksById->Register(SessionId, Link);
}

UOnlineSessionBackendLink* UCommonSessionSubsystem::FindSessionBackendLink(const FOnlineSessionId& SessionId)
{
	return SessionBackendLinksById->Find(SessionId);
}

// The type of service stored in the id decides which backend the link belongs to. Null when the
// game has no valid backend for that type, so callers have to check. The link is created with this
// subsystem as its outer.
UOnlineSessionBackendLink* UCommonSessionSubsystem::CreateSessionBackendLink(const FOnlineSessionId& SessionId)
{
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	UOnlineIntegrationBackend* Backend = Integration ? Integration->GetServiceProviderBackend(SessionId.GetOnlineServicesType()) : nullptr;
	if (!IsValid(Backend))
	{
		return nullptr;
	}
	UOnlineSessionBackendLinkPrivate* Link = NewObject<UOnlineSessionBackendLinkPrivate>(this);
	Link->Initialize(Backend, SessionId, this);
	return Link;
}

UOnlineSessionBackendLink* UCommonSessionSubsystem::FindOrCreateSessionBackendLink(const FOnlineSessionId& SessionId)
{
	if (UOnlineSessionBackendLink* Found = FindSessionBackendLink(SessionId))
	{
		return Found;
	}
	return CreateSessionBackendLink(SessionId);
}

// Null has two meanings here: no link is known for the id, or the link is known but has no session
// information yet.
USessionInformation* UCommonSessionSubsystem::GetOnlineSessionInfo(const FOnlineSessionId& SessionId)
{
	const UOnlineSessionBackendLink* Link = FindSessionBackendLink(SessionId);
	return Link ? Link->GetOnlineSession() : nullptr;
}

void UCommonSessionSubsystem::RemoveSessionBackendMapping(const FOnlineSessionId& SessionId)
{
	SessionBackendLinksById->Remove(SessionId);
}

void UCommonSessionSubsystem::ClearSessionBackendMappings()
{
	SessionBackendLinksById->Empty();
}

// Session refreshes -------------------------------------------------------------------------------

void UCommonSessionSubsystem::EnqueueSessionDataUpdate(USessionInformation* SessionInformation)
{
	if (SessionInformation)
	{
		// Only queued here; the search for fresh data starts in the next Tick that drains the
		// queue.
		SessionDataUpdateQueue.Add(SessionInformation);
	}
}

// Resolving and finding sessions ------------------------------------------------------------------

namespace
{
	const FName SessionBackendSetting("SessionBackend");
	const FName CustomJoinInfoSetting("CUSTOMJOININFO");

	// An invalid id stands for a null user, a user without a link to this backend and a link that
	// is no longer valid. Searches still go out with it, so the backend decides whether a search
	// without an account is allowed.
	FAccountId AccountOn(const ULocalUserInfo* User, const UOnlineIntegrationBackend* Backend)
	{
		const UOnlineUserBackendLink* Link = IsValid(User) ? User->GetUserBackend(Backend) : nullptr;
		return IsValid(Link) ? Link->GetAccountId() : FAccountId();
	}

	// The parameters for looking up one known session. Both resolves and refreshes use them, and
	// their completions read only the first id found.
	FFindSessions::Params OneSessionSearch(const FAccountId& LocalAccountId, const FOnlineSessionId& SessionId)
	{
		FFindSessions::Params Params;
		Params.LocalAccountId = LocalAccountId;
		Params.MaxResults = 1;
		Params.bFindLAN = false;
		Params.SessionId = SessionId;
		return Params;
	}

	// Null for a missing setting and for one of another type. The returned text belongs to the
	// session, so it must not be kept longer than the session is.
	const FString* StringSetting(const ISession& Session, FName Key)
	{
		const FCustomSessionSetting* Setting = Session.GetSessionSettings().CustomSettings.Find(Key);
		return Setting && Setting->Data.GetType() == ESchemaAttributeType::String ? &Setting->Data.GetString() : nullptr;
	}

	// The provider name of the session's home backend from its "SessionBackend" setting; empty
	// without one. Kept as text: other players wrote it, and it is only compared with the names
	// of our own backends, never added to the name table.
	FString HomeBackendOf(const ISession& Session)
	{
		const FString* Name = StringSetting(Session, SessionBackendSetting);
		return Name ? *Name : FString();
	}

	// The mirror id text a main session names for the backend: "SessionId-<provider>", and only
	// without that setting "CUSTOMJOININFO"; null when the found setting holds no string.
	const FString* MirrorIdTextFor(const ISession& Session, const UOnlineIntegrationBackend& Backend)
	{
		const FCustomSessionSettingsMap& Settings = Session.GetSessionSettings().CustomSettings;
		const FCustomSessionSetting* Setting = Settings.Find(UE::OnlineIntegration::SessionKeys::SessionIdKey(Backend.GetServiceProviderName().ToString()));
		if (!Setting)
		{
			Setting = Settings.Find(CustomJoinInfoSetting);
		}
		return Setting && Setting->Data.GetType() == ESchemaAttributeType::String ? &Setting->Data.GetString() : nullptr;
	}
}

// Finds or creates the link for the id and leaves the rest to the overload below. An invalid id,
// or one whose service has no backend here, is answered at once with null, so the caller never
// waits in vain.
TFuture<USessionInformation*> UCommonSessionSubsystem::ResolveOnlineSession(ULocalUserInfo* User, const FOnlineSessionId& SessionId, TArray<FName> BackendsToRefresh,
	bool bForceRefresh, bool bSuppressErrorEvent)
{
	if (!SessionId.IsValid())
	{
		return MakeFulfilledFuture<USessionInformation*>(nullptr);
	}
	UOnlineSessionBackendLink* Link = FindSessionBackendLink(SessionId);
	if (!IsValid(Link))
	{
		Link = CreateSessionBackendLink(SessionId);
	}
	if (!Link)
	{
		return MakeFulfilledFuture<USessionInformation*>(nullptr);
	}
	return ResolveOnlineSession(User, Link, std::move(BackendsToRefresh), bForceRefresh, bSuppressErrorEvent);
}

// Answers from the link's cached information when it may, joins a resolve of the same session that
// is already running, or starts a new search. The future yields null when the session cannot be
// found.
TFuture<USessionInformation*> UCommonSessionSubsystem::ResolveOnlineSession(ULocalUserInfo* User, UOnlineSessionBackendLink* Link, TArray<FName> BackendsToRefresh,
	bool bForceRefresh, bool bSuppressErrorEvent)
{
	if (!IsValid(Link) || !Link->GetSessionId().IsValid())
	{
		UE_LOG(LogCommonSession, Warning, "ResolveOnlineSession called without a valid session backend link");
		return MakeFulfilledFuture<USessionInformation*>(nullptr);
	}
	UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
	USessionInformation* Cached = Link->GetOnlineSession();
	// The cache is passed over when the caller forces a refresh or lists the link's own backend.
	// With BackendsToRefresh holding "Steam", a Steam link is searched again even though it has
	// information, while a link of another backend is answered from the cache.
	if (!bForceRefresh && IsValid(Cached) && !(IsValid(Backend) && BackendsToRefresh.Contains(Backend->GetServiceProviderName())))
	{
		return MakeFulfilledFuture<USessionInformation*>(Cached);
	}

	const FOnlineSessionId SessionId = Link->GetSessionId();
	if (const FPendingResolvePtr* Running = PendingResolveRequests.Find(SessionId))
	{
		UE_LOG(LogCommonSession, Warning, "SessionSubsystem: Resolve Online Session Terminated early because there is another session Promise that awaits first.");
		// The second caller only gets another promise on the running resolve. Its user, its
		// refresh list and its wish about error events have no effect; those of the first caller
		// hold.
		return (*Running)->Waiters.Emplace_GetRef().GetFuture();
	}

	const ISessionsPtr Sessions = GetSessionsInterface(Backend);
	FFindSessions::Params Params = OneSessionSearch(AccountOn(User, Backend), SessionId);
	const FPendingResolvePtr Resolve = std::make_shared<FPendingResolve>();
	// Nothing else may be holding the link while the search runs, so it is rooted against garbage
	// collection. EndResolve takes it out again, so each way out of a resolve has to pass through
	// there.
	Link->AddToRoot();
	Resolve->RootedLink = Link;
	TFuture<USessionInformation*> Future = Resolve->Waiters.Emplace_GetRef().GetFuture();
	// Registered before the search is requested, because the search may answer at once and its
	// completion drops a result whose resolve is not in this map.
	PendingResolveRequests.Add(SessionId, Resolve);

	const TWeakObjectPtr<UCommonSessionSubsystem> WeakThis(this);
	const TWeakObjectPtr<ULocalUserInfo> WeakUser(User);
	const TWeakObjectPtr<UOnlineSessionBackendLink> WeakLink(Link);
	const std::weak_ptr<ISessions> WeakSessions = Sessions;
	// A backend without a sessions interface answers at once with an error, ending the resolve here.
	AddFindSessionsRequest(Sessions, std::move(Params)).Next([WeakThis, Resolve, WeakUser, WeakLink, WeakSessions, bSuppressErrorEvent](const TOnlineResult<FFindSessions>& Result)
	{
		if (UCommonSessionSubsystem* This = WeakThis.Get())
		{
			This->HandleResolveFindSessionsComplete(Result, Resolve, WeakUser.Get(), WeakLink.Get(), WeakSessions, bSuppressErrorEvent);
		}
	});
	return Future;
}

// Compares the entry itself and not just the id: after a resolve has ended, a new one for the same
// session may stand in its place, and an old completion must not touch it.
bool UCommonSessionSubsystem::IsResolveCurrent(const FOnlineSessionId& SessionId, const FPendingResolvePtr& Resolve) const
{
	const FPendingResolvePtr* Current = PendingResolveRequests.Find(SessionId);
	return Current && *Current == Resolve;
}

// The common end of a resolve: takes it off the map, releases the link and answers the waiters.
// Calling it again for the same resolve does nothing, since by then the link is cleared and the
// waiters are gone.
void UCommonSessionSubsystem::EndResolve(const FOnlineSessionId& SessionId, const FPendingResolvePtr& Resolve, USessionInformation* Result)
{
	// In Deinitialize the map has been emptied before, and a newer resolve could own the entry; in
	// both cases there is nothing of this resolve to remove.
	if (IsResolveCurrent(SessionId, Resolve))
	{
		PendingResolveRequests.Remove(SessionId);
	}
	if (UOnlineSessionBackendLink* Link = Resolve->RootedLink)
	{
		// Cleared before the link is released: completions that arrive later compare their link
		// with this field and stop.
		Resolve->RootedLink = nullptr;
		Link->RemoveFromRoot();
	}
	// Out of the entry before any is fulfilled: a waiter's continuation may resolve the id again.
	TArray<TPromise<USessionInformation*>> Waiters = std::move(Resolve->Waiters);
	Resolve->Waiters.Reset();
	for (TPromise<USessionInformation*>& Waiter : Waiters)
	{
		Waiter.SetValue(Result);
	}
}

// Takes the answer to the main search, reads the session and starts a look-up for each mirror
// session it names on another backend. CompleteResolveOnlineSession continues once those are done.
void UCommonSessionSubsystem::HandleResolveFindSessionsComplete(const TOnlineResult<FFindSessions>& Result, const FPendingResolvePtr& Resolve, ULocalUserInfo* User,
	UOnlineSessionBackendLink* Link, const std::weak_ptr<ISessions>& WeakSessions, bool bSuppressErrorEvent)
{
	// The link is rooted while the resolve runs; gone, the resolve was ended already.
	if (!Link || Resolve->RootedLink != Link)
	{
		return;
	}
	const FOnlineSessionId SessionId = Link->GetSessionId();
	// The resolve may have ended while the search ran; its waiters have been answered then, so
	// this result is dropped.
	if (!IsResolveCurrent(SessionId, Resolve))
	{
		return;
	}
	const FFindSessions::Result* Found = Result.TryGetOkValue();
	// Reports the error but does not return: the failed search falls through to the branch for no
	// session below, which ends the resolve.
	if (!Found)
	{
		const FString ErrorText = Result.GetErrorValue().GetLogString();
		if (!bSuppressErrorEvent)
		{
			UE::OnlineIntegration::DispatchFailureEvent(GetGameInstance(), FCommonSessionTags::FindSessionFailure, ErrorText);
		}
		UE_LOG(LogCommonSession, Warning, "Resolve Online Session returned an Error: %s", *ErrorText);
	}
	const ISessionsPtr Sessions = WeakSessions.lock();
	// A failed search, an empty result and an interface that has gone meanwhile all become the
	// same NotFound error, so one branch handles them.
	const TOnlineResult<FGetSessionById> MainSession = Found && !Found->FoundSessionIds.IsEmpty() && Sessions
		? Sessions->GetSessionById(FGetSessionById::Params{Found->FoundSessionIds[0]})
		: TOnlineResult<FGetSessionById>(Errors::NotFound());
	if (MainSession.IsError())
	{
		UE_LOG(LogCommonSession, Warning, "Resolve Online Session returned no sessions.");
		EndResolve(SessionId, Resolve, nullptr);
		return;
	}
	const TSharedRef<const ISession> Session = MainSession.GetOkValue().Session;
	const FString HomeBackend = HomeBackendOf(*Session);

	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	const UOnlineIntegrationBackend* OwnBackend = Link->GetOnlineBackend();

	struct FMirrorLookups
	{
		// One slot for each look-up, null until its session was read. Shared with the callbacks,
		// which can run after this method has returned.
		TArray<TSharedPtr<const ISession>> Sessions;
	};
	const std::shared_ptr<FMirrorLookups> Mirrors = std::make_shared<FMirrorLookups>();
	TArray<TFuture<bool>> Lookups;
	if (State)
	{
		for (const TObjectPtr<UOnlineIntegrationBackend>& BackendPtr : State->GetBackendList())
		{
			UOnlineIntegrationBackend* Backend = BackendPtr.Get();
			// The link's own backend is skipped, since the main session already stands for it.
			if (!IsValid(Backend) || Backend == OwnBackend)
			{
				continue;
			}
			const FString* MirrorText = MirrorIdTextFor(*Session, *Backend);
			// Other players wrote these settings: the id goes through the capped reader, and text
			// it refuses (or the main session's own id) is no mirror.
			const FOnlineSessionId MirrorId = MirrorText ? MakeOnlineSessionId(*MirrorText) : FOnlineSessionId();
			if (!MirrorId.IsValid() || MirrorId == SessionId)
			{
				continue;
			}
			// Resolving session A, which names B as its mirror, while B is itself being resolved
			// ends A's resolve with null instead of running both side by side. B's resolve goes on
			// untouched.
			if (PendingResolveRequests.Find(MirrorId))
			{
				UE_LOG(LogCommonSession, Warning, "This mirror session is already being resolved. Stop this request");
				// Mirror look-ups queued above still run; nothing waits for them any more.
				EndResolve(SessionId, Resolve, nullptr);
				return;
			}
			const ISessionsPtr MirrorSessions = GetSessionsInterface(Backend);
			const std::weak_ptr<ISessions> WeakMirrorSessions = MirrorSessions;
			// The slot is reserved before the look-up starts, so the answers may come in any
			// order: with two mirrors in slots 0 and 1, the second may answer first and still
			// lands in slot 1.
			const int32 Index = Mirrors->Sessions.Add(nullptr);
			// Goes straight to the search queue and not through ResolveOnlineSession, so a mirror
			// gets no entry in the pending map and mirrors named by the mirror itself are not
			// followed.
			Lookups.Add(AddFindSessionsRequest(MirrorSessions, OneSessionSearch(AccountOn(User, Backend), MirrorId)).Next([Mirrors, Index, WeakMirrorSessions](const TOnlineResult<FFindSessions>& MirrorResult)
			{
				const FFindSessions::Result* MirrorFound = MirrorResult.TryGetOkValue();
				const ISessionsPtr Interface = WeakMirrorSessions.lock();
				if (!MirrorFound || MirrorFound->FoundSessionIds.IsEmpty() || !Interface)
				{
					return false;
				}
				const TOnlineResult<FGetSessionById> Read = Interface->GetSessionById(FGetSessionById::Params{MirrorFound->FoundSessionIds[0]});
				if (Read.IsError())
				{
					return false;
				}
				Mirrors->Sessions[Index] = Read.GetOkValue().Session;
				return true;
			}));
		}
	}

	const TWeakObjectPtr<UCommonSessionSubsystem> WeakThis(this);
	const TWeakObjectPtr<UOnlineSessionBackendLink> WeakLink(Link);
	// A mirror that is not found is left out; the bool of the join is not needed.
	UE::OnlineIntegration::WhenAllCallsSucceed(std::move(Lookups)).Next([WeakThis, Resolve, WeakLink, HomeBackend, Session, Mirrors](bool)
	{
		if (UCommonSessionSubsystem* This = WeakThis.Get())
		{
			This->CompleteResolveOnlineSession(Resolve, WeakLink.Get(), HomeBackend, Session, Mirrors->Sessions);
		}
	});
}

// Joins the main session and the mirrors that were found into one new information object, marks
// which backend is the home, and ends the resolve with it.
void UCommonSessionSubsystem::CompleteResolveOnlineSession(const FPendingResolvePtr& Resolve, UOnlineSessionBackendLink* Link, FString HomeBackend,
	const TSharedRef<const ISession>& MainSession, const TArray<TSharedPtr<const ISession>>& MirrorSessions)
{
	// Checked once more, because the mirror look-ups took time of their own and the resolve may
	// have been ended during them.
	if (!Link || Resolve->RootedLink != Link || !IsResolveCurrent(Link->GetSessionId(), Resolve))
	{
		return;
	}
	// The main session's own setting wins. Only without one are the mirrors asked, in the order of
	// the backend list, and the first that has the setting as a string decides, even if that
	// string is empty.
	if (HomeBackend.IsEmpty())
	{
		for (const TSharedPtr<const ISession>& Mirror : MirrorSessions)
		{
			if (Mirror && StringSetting(*Mirror, SessionBackendSetting))
			{
				HomeBackend = HomeBackendOf(*Mirror);
				break;
			}
		}
	}
	// Without a name no backend counts as home, so the information can end up with no home backend
	// at all.
	auto IsHome = [&HomeBackend](const UOnlineSessionBackendLink* BackendLink)
	{
		const UOnlineIntegrationBackend* Backend = BackendLink->GetOnlineBackend();
		// Compared without regard to case, as names are.
		return !HomeBackend.IsEmpty() && IsValid(Backend) && Backend->GetServiceProviderName().ToString() == HomeBackend;
	};

	USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(this);
	Information->AddSessionBackend(Link, IsHome(Link), MainSession);
	for (const TSharedPtr<const ISession>& Mirror : MirrorSessions)
	{
		if (!Mirror)
		{
			continue;
		}
		UOnlineSessionBackendLink* MirrorLink = FindSessionBackendLink(Mirror->GetSessionId());
		if (!IsValid(MirrorLink))
		{
			// A mirror may never have been seen before and then gets a link now. If that fails,
			// the mirror is left out and the others are still added.
			MirrorLink = CreateSessionBackendLink(Mirror->GetSessionId());
		}
		if (MirrorLink)
		{
			Information->AddSessionBackend(MirrorLink, IsHome(MirrorLink), Mirror);
		}
	}
	// Comes last, so the waiters receive an information object that already holds its backends.
	// This also takes the link off the root.
	EndResolve(Link->GetSessionId(), Resolve, Information);
}

// The single way into the search queues; resolves, mirror look-ups, refreshes and friend searches
// all pass through here. A null interface is allowed and is answered with an error.
TFuture<TOnlineResult<FFindSessions>> UCommonSessionSubsystem::AddFindSessionsRequest(const ISessionsPtr& Sessions, FFindSessions::Params&& Params)
{
	return FindSessionsQueues->Add(Sessions, std::move(Params));
}

int32 UCommonSessionSubsystem::GetNumQueuedFindSessionsRequests() const
{
	return FindSessionsQueues->NumQueued();
}

// Turns the queued refreshes into searches, then lets the search queues start what is waiting. The
// elapsed time is not used.
void UCommonSessionSubsystem::Tick(float)
{
	if (!SessionDataUpdateQueue.IsEmpty())
	{
		// Walked apart from the queue: what a refresh starts may queue refreshes for the next tick.
		SessionDataRefreshScratch = std::move(SessionDataUpdateQueue);
		SessionDataUpdateQueue.Reset();
		const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
		const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
		const ULocalUserInfo* FirstUser = State ? State->GetFirstUserInfo() : nullptr;
		for (const TObjectPtr<USessionInformation>& Information : SessionDataRefreshScratch)
		{
			UOnlineSessionBackendLink* Link = IsValid(Information.Get()) ? Information->GetSessionBackend() : nullptr;
			// Refreshes are searched with the first user's account. An entry whose link has gone,
			// or that comes up while there is no first user, is dropped and not queued again.
			if (!IsValid(Link) || !IsValid(FirstUser))
			{
				continue;
			}
			const ISessionsPtr Sessions = GetSessionsInterface(Link->GetOnlineBackend());
			// The search may answer long after this tick, so the callback holds the subsystem, the
			// information and the link weakly and a refresh keeps none of them alive.
			const TWeakObjectPtr<const UCommonSessionSubsystem> WeakThis(this);
			const TWeakObjectPtr<USessionInformation> WeakInformation(Information.Get());
			const TWeakObjectPtr<UOnlineSessionBackendLink> WeakLink(Link);
			const std::weak_ptr<ISessions> WeakSessions = Sessions;
			AddFindSessionsRequest(Sessions, OneSessionSearch(AccountOn(FirstUser, Link->GetOnlineBackend()), Link->GetSessionId()))
				.Next([WeakThis, WeakInformation, WeakLink, WeakSessions](const TOnlineResult<FFindSessions>& Result)
			{
				if (const UCommonSessionSubsystem* This = WeakThis.Get())
				{
					This->HandleSessionDataRefreshComplete(Result, WeakInformation.Get(), WeakLink.Get(), WeakSessions);
				}
			});
		}
		SessionDataRefreshScratch.Reset();
	}
	// Runs each tick, also without refreshes, and after the loop above, so that searches just
	// added are already in the queues.
	FindSessionsQueues->StartIdleHeads();
}

// Writes the fresh session into the existing information object, so whoever holds that object sees
// the new data. When the search fails or finds nothing, the object keeps its old data and no
// failure event is sent.
void UCommonSessionSubsystem::HandleSessionDataRefreshComplete(const TOnlineResult<FFindSessions>& Result, USessionInformation* SessionInformation,
	UOnlineSessionBackendLink* Link, const std::weak_ptr<ISessions>& WeakSessions) const
{
	USessionInformationPrivate* Information = Cast<USessionInformationPrivate>(SessionInformation);
	const FFindSessions::Result* Found = Result.TryGetOkValue();
	const ISessionsPtr Sessions = WeakSessions.lock();
	if (!IsValid(Information) || !IsValid(Link) || !Found || Found->FoundSessionIds.IsEmpty() || !Sessions)
	{
		return;
	}
	const TOnlineResult<FGetSessionById> Read = Sessions->GetSessionById(FGetSessionById::Params{Found->FoundSessionIds[0]});
	if (Read.IsOk())
	{
		Information->UpdateFromOnlineSession(Read.GetOkValue().Session, Link);
	}
}

// Join requests -----------------------------------------------------------------------------------

void UCommonSessionSubsystem::SetPendingJoinRequest(const FUISessionJoinRequested& JoinRequest)
{
	// There is one slot only: a newer request replaces one that is still waiting for
	// JoinStartupSession.
	PendingJoinRequest = JoinRequest;
}

// Joins what the player asked for from outside the game. A parked join request comes first; only
// without one is the command line searched for a Steam lobby. Either way a valid platform backend
// is needed, and without it a parked request stays where it is.
void UCommonSessionSubsystem::JoinStartupSession(ULocalUserInfo* User, FName SessionName)
{
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	UOnlineIntegrationBackend* PlatformBackend = State ? State->GetPlatformBackend() : nullptr;
	if (!IsValid(PlatformBackend))
	{
		return;
	}

	if (PendingJoinRequest.IsSet())
	{
		ULocalUserInfoPrivate* PrivateUser = Cast<ULocalUserInfoPrivate>(User);
		if (!IsValid(PrivateUser))
		{
			UE_LOG(LogCommonSession, Warning, "JoinStartupSession: no local user to replay the parked join request for; it stays parked.");
			return;
		}
		// The platform named the account the request is for: another player's request waits for
		// the call of the user it names. A request any backend raised is replayed on that backend,
		// the one holding the account.
		const FAccountId& RequestAccount = PendingJoinRequest->LocalAccountId;
		UOnlineIntegrationBackend* RequestBackend = PlatformBackend;
		// A request without an account goes to the platform backend. One with an account goes to
		// the backend on which this user holds it; if the user has no such account, the backend
		// becomes null and the request stays parked.
		if (RequestAccount.IsValid())
		{
			const UOnlineUserInfo* OnlineUser = PrivateUser->GetOnlineUserInfo();
			const UOnlineUserBackendLink* Link = IsValid(OnlineUser) ? OnlineUser->GetUserBackendLinkForAccountId(RequestAccount) : nullptr;
			RequestBackend = IsValid(Link) && IsValid(Link->GetOnlineBackend()) ? Link->GetOnlineBackend() : nullptr;
		}
		if (!RequestBackend)
		{
			UE_LOG(LogCommonSession, Warning, "JoinStartupSession: the parked join request is for another local user; it stays parked.");
			return;
		}
		UE_LOG(LogCommonSession, Warning, "JoinStartupSession Call Succeeded in Session Subsystem and reset PJR");
		// Out of the slot before it is handled, so that a request parked meanwhile is kept.
		const FUISessionJoinRequested Request = std::move(*PendingJoinRequest);
		PendingJoinRequest.Reset();
		PrivateUser->HandleUISessionJoinRequested(Request, RequestBackend);
		return;
	}

	const TSharedPtr<IOnlineServices>& Services = PlatformBackend->GetServices();
	// "+connect_lobby" is the argument Steam starts a game with when the player accepts an
	// invitation, so on other services there is nothing to look for.
	if (!Services || Services->GetServicesProvider() != EOnlineServices::Steam)
	{
		UE_LOG(LogCommonUser, Warning, "JoinStartupSession: Something failed. Was platform backend found?");
		return;
	}
	// The command line stays the same for the whole run, so a second call would join the same
	// lobby again, perhaps after the player has left it. Parked requests are handled above and are
	// not limited by this flag.
	if (bStartupJoinAttempted)
	{
		UE_LOG(LogCommonSession, Warning, "UCommonSessionSubsystem::JoinStartupSession Called more than once. Repeated calles will be ignored.");
		return;
	}
	// Set before the argument is read, so a missing or malformed lobby id uses up the one attempt
	// too.
	bStartupJoinAttempted = true;

	namespace ConnectLobby = UE::OnlineIntegration::ConnectLobby;
	const ConnectLobby::FArgument Argument = ConnectLobby::Find(FCommandLine::Get());
	switch (Argument.Status)
	{
	case ConnectLobby::EStatus::NotFound:
		return;
	case ConnectLobby::EStatus::NoLobbyId:
		UE_LOG(LogCommonSession, Warning, "JoinStartupSession: \"+connect_lobby\" is not followed by a lobby id; no lobby is joined.");
		return;
	case ConnectLobby::EStatus::Malformed:
		// Not echoed: the text comes from outside the game.
		UE_LOG(LogCommonSession, Warning, "JoinStartupSession: the lobby id after \"+connect_lobby\" is not a decimal number within 64 bits; no lobby is joined.");
		return;
	case ConnectLobby::EStatus::Zero:
		UE_LOG(LogCommonSession, Warning, "JoinStartupSession: lobby id 0 names no lobby; no lobby is joined.");
		return;
	case ConnectLobby::EStatus::Found:
		break;
	}

	// The lobby number is turned into the byte form Steam's id registry takes, which gives the
	// session id used for the join.
	const FOnlineSessionId SessionId = FOnlineIdRegistryRegistry::Get().ToSessionId(EOnlineServices::Steam, ConnectLobby::ToSessionIdBytes(Argument.LobbyId));
	const ISessionsPtr Sessions = Services->GetSessionsInterface();
	const FAccountId AccountId = AccountOn(User, PlatformBackend);
	// Checked together, as the join needs all three: the lobby's id, the interface to join through
	// and the account that joins.
	if (!SessionId.IsValid() || !Sessions || !AccountId.IsValid())
	{
		UE_LOG(LogCommonSession, Warning, "JoinStartupSession: lobby %llu cannot be joined (unknown lobby, no sessions interface or no platform account); no lobby is joined.",
			static_cast<unsigned long long>(Argument.LobbyId));
		return;
	}
	// Not awaited: this join sets no game session and travels nowhere.
	Sessions->JoinSession(FJoinSession::Params{AccountId, SessionName, SessionId, true});
}

// Creates a sequence of the given class and makes it the pending one, which serves as a gate:
// while it is pending, further calls return null. The sequence comes back unstarted, so the caller
// has to start it; the gate opens again when it finishes.
USessionMigrationSequence* UCommonSessionSubsystem::CreateSessionMigrationSequence(UClass* SequenceClass)
{
	// The class must derive from the migration sequence and must not be abstract, since an object
	// of it is created below.
	if (!SequenceClass || !SequenceClass->IsChildOf(USessionMigrationSequence::StaticClass()) || !SequenceClass->CanBeInstantiated())
	{
		UE_LOG(LogCommonSession, Error, "CreateSessionMigrationSequence: %s is not a concrete session migration sequence", SequenceClass ? *SequenceClass->GetName() : "None");
		return nullptr;
	}
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	UOnlineIntegrationStatePrivate* State = Integration ? Cast<UOnlineIntegrationStatePrivate>(Integration->GetOnlineIntegrationState()) : nullptr;
	if (!State || IsValid(State->GetPendingSessionMigrationSequence()))
	{
		return nullptr;
	}
	USessionMigrationSequence* Sequence = NewObject<USessionMigrationSequence>(this, SequenceClass);
	if (!Sequence)
	{
		return nullptr;
	}
	TWeakObjectPtr<UCommonSessionSubsystem> WeakThis(this);
	// Attached before the sequence is handed out, so that even one that finishes as soon as it is
	// started opens the gate. The state is looked up anew when it ends, since the subsystem may
	// have gone by then.
	Sequence->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([WeakThis](UOnlineAsyncOperation* Finished)
	{
		const UCommonSessionSubsystem* Sessions = WeakThis.Get();
		const UOnlineIntegrationSubsystem* OwnIntegration = Sessions ? UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(Sessions->GetGameInstance()) : nullptr;
		UOnlineIntegrationStatePrivate* OwnState = OwnIntegration ? Cast<UOnlineIntegrationStatePrivate>(OwnIntegration->GetOnlineIntegrationState()) : nullptr;
		// A late finish of an older sequence must not open the gate of a newer one.
		if (OwnState && OwnState->GetPendingSessionMigrationSequence() == Finished)
		{
			OwnState->SetPendingSessionMigration(nullptr);
		}
	}));
	State->SetPendingSessionMigration(Sequence);
	return Sequence;
}

// Repeats the check for a pending sequence that the general method makes, so that this common case
// gets its own log line. Null also covers the general method's other refusals.
USessionCreationSequence* UCommonSessionSubsystem::CreateSessionCreationSequence(const FCommonSessionCreationSettings& CreationSettings)
{
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	if (State && IsValid(State->GetPendingSessionMigrationSequence()))
	{
		UE_LOG(LogCommonSession, Log, "UCommonSessionSubsystem::CreateSessionCreationSequence SessionMigrationSequence already exists");
		return nullptr;
	}
	UE_LOG(LogCommonSession, Log, "UCommonSessionSubsystem::CreateSessionCreationSequence Creating new SessionMigrationSequence");
	USessionCreationSequence* Sequence = Cast<USessionCreationSequence>(CreateSessionMigrationSequence(USessionCreationSequence::StaticClass()));
	if (Sequence)
	{
		// Set before the sequence is returned, so the settings are in place when the caller starts
		// it.
		Sequence->SetSessionCreationSettings(CreationSettings);
	}
	return Sequence;
}

// Works like the creation variant, but leaves the check for a pending sequence to the general
// method.
USessionJoiningSequence* UCommonSessionSubsystem::CreateSessionJoiningSequence(const FSessionJoinParams& JoinParams)
{
	USessionJoiningSequence* Sequence = Cast<USessionJoiningSequence>(CreateSessionMigrationSequence(USessionJoiningSequence::StaticClass()));
	if (Sequence)
	{
		Sequence->SetJoinParams(JoinParams, this);
	}
	return Sequence;
}

// Creates a joining sequence for the player and starts it straight away, unlike the Create
// methods, which leave that to their caller. Null when the player has no game instance with this
// subsystem or another sequence is pending; nothing is joined then.
USessionMigrationSequence* UCommonSessionStatics::JoinSession(APlayerController* Player, USessionInformation* OnlineSession)
{
	const UGameInstance* GameInstance = IsValid(Player) ? Player->GetGameInstance() : nullptr;
	UCommonSessionSubsystem* Sessions = GameInstance ? UGameInstance::GetSubsystem<UCommonSessionSubsystem>(GameInstance) : nullptr;
	if (!Sessions)
	{
		return nullptr;
	}
	FSessionJoinParams JoinParams;
	JoinParams.Player = Player;
	JoinParams.OnlineSession = OnlineSession;
	USessionJoiningSequence* Sequence = Sessions->CreateSessionJoiningSequence(JoinParams);
	if (Sequence)
	{
		// The sequence may already have finished when this returns, so a caller that wants to hear
		// of its end should also check its state.
		Sequence->Start();
	}
	return Sequence;
}

// Statics ---------------------------------------------------------------------------------------

IMPLEMENT_UCLASS(UCommonSessionStatics, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

// The counterpart of ConstructTravelURL: a world reached by "?SessionDefinition=Duel" is looked up
// in the integration state under the name Duel. Null when the URL has no such option or the state
// is missing.
USessionDefinition* UCommonSessionStatics::GetSessionDefinitionForWorld(const UWorld* World)
{
	if (!World)
	{
		UE_LOG(LogCommonSession, Warning, "GetSessionDefinitionForWorld: no world");
		return nullptr;
	}
	// The search text includes the equals sign, so what comes back is the value alone.
	const TCHAR* DefinitionName = World->URL.GetOption("SessionDefinition=", nullptr);
	if (!DefinitionName)
	{
		return nullptr;
	}
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(World->GetGameInstance());
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	return State ? State->GetSessionDefinitionByName(FName(DefinitionName)) : nullptr;
}

// Appends to the given text and keeps what is already there, so several maps can be joined one
// after another. {"Mode": "Duel", "Private": ""} adds "?Mode=Duel?Private".
void UCommonSessionStatics::CombineOptionsToString(FString& OutString, const TMap<FString, FString>& Options)
{
	for (const TPair<FString, FString>& Option : Options)
	{
		// An option without a key would come out as "?=value", which names nothing, so it is left
		// out.
		if (Option.Key.IsEmpty())
		{
			continue;
		}
		if (Option.Value.IsEmpty())
		{
			OutString += FString::Printf("?%s", *Option.Key);
		}
		else
		{
			OutString += FString::Printf("?%s=%s", *Option.Key, *Option.Value);
		}
	}
}

// Takes two steps: a search for the session the friend's account is in, then a full resolve of the
// id found, which also brings in the mirrors. The future yields null if either step finds nothing.
TFuture<USessionInformation*> UCommonSessionSubsystem::FetchFriendSession(UOnlineFriend* Friend, UOnlineIntegrationBackend* Backend)
{
	UOnlineUserInfo* FriendUser = IsValid(Friend) ? Friend->GetOnlineUser() : nullptr;
	const UOnlineUserBackendLink* FriendLink = IsValid(FriendUser) ? FriendUser->GetUserBackend(Backend) : nullptr;
	ULocalUserInfo* LocalUser = Friend ? Friend->GetLocalUserInfo() : nullptr;
	const UOnlineUserBackendLink* OwnLink = IsValid(LocalUser) ? LocalUser->GetUserBackend(Backend) : nullptr;
	// Without the friend's account on this backend there is nobody to search for, so the caller
	// gets its answer at once.
	if (!IsValid(FriendLink) || FriendLink->HasBegunDestroy())
	{
		return MakeFulfilledPromise<USessionInformation*>(nullptr).GetFuture();
	}
	FFindSessions::Params Params;
	// The local user's link may be missing while the friend's exists; the search then goes out
	// with an invalid account.
	Params.LocalAccountId = IsValid(OwnLink) ? OwnLink->GetAccountId() : FAccountId();
	Params.TargetUser = FriendLink->GetAccountId();
	// Shared between the outer and the inner continuation, as either of them may be the one to
	// fulfil it.
	const TSharedPtr<TPromise<USessionInformation*>> Promise = MakeShared<TPromise<USessionInformation*>>();
	TFuture<USessionInformation*> Result = Promise->GetFuture();
	AddFindSessionsRequest(GetSessionsInterface(Backend), std::move(Params)).Next(
		[WeakThis = TWeakObjectPtr<UCommonSessionSubsystem>(this), WeakUser = TWeakObjectPtr<ULocalUserInfo>(LocalUser), Promise](const TOnlineResult<FFindSessions>& Found)
	{
		UCommonSessionSubsystem* This = WeakThis.Get();
		if (!This || Found.IsError() || Found.GetOkValue().FoundSessionIds.IsEmpty())
		{
			Promise->SetValue(nullptr);
			return;
		}
		const FOnlineSessionId SessionId = Found.GetOkValue().FoundSessionIds[0];
		// A fresh link, so that the friend's session is read anew.
		This->RemoveSessionBackendMapping(SessionId);
		// Forced, so information cached on a link cannot answer in place of a search. Error events
		// are not suppressed here, so a failed search in this second step is also reported to the
		// game.
		This->ResolveOnlineSession(WeakUser.Get(), SessionId, TArray<FName>(), true, false).Next([Promise](USessionInformation* Session)
		{
			Promise->SetValue(Session);
		});
	});
	return Result;
}
