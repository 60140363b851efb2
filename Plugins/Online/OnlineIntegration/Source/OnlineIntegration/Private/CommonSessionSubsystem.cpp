#include "CommonSessionSubsystem.h"

#include "CommonSessionStatics.h"
#include "CommonSessionTags.h"
#include "CommonUserSubsystem.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineFailureEvents.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationStatePrivate.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"
#include "SessionDefinition.h"
#include "OnlineSessionBackendLinkPrivate.h"
#include "OnlineSessionIdText.h"
#include "SessionBackendLinkRegistry.h"
#include "SessionInformationPrivate.h"
#include "SessionCreationSequence.h"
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
{
}

UCommonSessionSubsystem::~UCommonSessionSubsystem() = default;

void UCommonSessionSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Collection.InitializeDependency(UOnlineIntegrationSubsystem::StaticClass());
	if (UEngine* Engine = GEngine)
	{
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

	// A session sequence under way can no longer finish once its game has gone: end it now, so
	// that whoever waits for it hears of its end once.
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GetGameInstance());
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	USessionMigrationSequence* Pending = State ? State->GetPendingSessionMigrationSequence() : nullptr;
	if (IsValid(Pending) && !Pending->IsFinished())
	{
		Pending->Cancel();
	}
}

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
			SessionUpdatedHandles.Add(Sessions->OnSessionUpdated().Add(this, &UCommonSessionSubsystem::HandleSessionUpdated, Backend.Get()));
		}
	}
}

void UCommonSessionSubsystem::HandleSessionUpdated(const FSessionUpdated& SessionUpdated, UOnlineIntegrationBackend* Backend) const
{
	const TOnlineResult<FGetSessionByName> Session = GetSessionByName(FGetSessionByName::Params{SessionUpdated.SessionName}, Backend);
	if (Session.IsError())
	{
		return;
	}
	const UOnlineSessionBackendLink* Link = SessionBackendLinksById->Find(Session.GetOkValue().Session->GetSessionId());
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

TFuture<TOnlineResult<FLeaveSession>> UCommonSessionSubsystem::DestroySession(ULocalUserInfo* User, FName SessionName, UOnlineIntegrationBackend* Backend)
{
	using FLeaveResult = TOnlineResult<FLeaveSession>;
	const std::shared_ptr<TPromise<FLeaveResult>> Promise = std::make_shared<TPromise<FLeaveResult>>();
	TFuture<FLeaveResult> Future = Promise->GetFuture();

	const TSharedPtr<IOnlineServices> Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
	const ISessionsPtr Sessions = Services ? Services->GetSessionsInterface() : nullptr;
	if (!Sessions)
	{
		Promise->SetValue(FLeaveResult(Errors::NotConfigured()));
		return Future;
	}
	if (Sessions->GetSessionByName(FGetSessionByName::Params{SessionName}).IsError())
	{
		Promise->SetValue(FLeaveResult(FLeaveSession::Result{}));
		return Future;
	}

	const UOnlineUserBackendLink* Link = IsValid(User) ? User->GetUserBackend(Backend) : nullptr;
	const FAccountId AccountId = Link ? Link->GetAccountId() : FAccountId();
	// The continuation holds the interface weakly: an operation the services never complete must
	// not keep them alive.
	const std::weak_ptr<ISessions> WeakSessions = Sessions;
	Sessions->RemoveSessionMember(FRemoveSessionMember::Params{AccountId, SessionName}).OnComplete([WeakSessions, AccountId, SessionName, Promise](const TOnlineResult<FRemoveSessionMember>&)
	{
		const std::shared_ptr<ISessions> Sessions = WeakSessions.lock();
		if (!Sessions)
		{
			Promise->SetValue(FLeaveResult(Errors::MissingInterface()));
			return;
		}
		Sessions->LeaveSession(FLeaveSession::Params{AccountId, SessionName, true}).OnComplete([Promise](const FLeaveResult& Result)
		{
			Promise->SetValue(Result);
		});
	});
	return Future;
}

void UCommonSessionSubsystem::TravelLocalSessionFailure(UWorld* World, ETravelFailure::Type FailureType, const FString& ReasonString)
{
	UGameInstance* GameInstance = GetGameInstance();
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
}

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
				Presence->PartialUpdatePresence(FPartialUpdatePresence::Params{Link->GetAccountId(), Update});
			}
		}
	}
}

// Custom attributes -------------------------------------------------------------------------------

const FCustomSessionSetting* UCommonSessionSubsystem::FindSessionSetting(const TSharedPtr<const ISession>& Session, FName Key) const
{
	return Session ? Session->GetSessionSettings().CustomSettings.Find(Key) : nullptr;
}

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
		SessionDataUpdateQueue.Add(SessionInformation);
	}
}

// Join requests -----------------------------------------------------------------------------------

void UCommonSessionSubsystem::SetPendingJoinRequest(const FUISessionJoinRequested& JoinRequest)
{
	PendingJoinRequest = JoinRequest;
}

USessionMigrationSequence* UCommonSessionSubsystem::CreateSessionMigrationSequence(UClass* SequenceClass)
{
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
		Sequence->SetSessionCreationSettings(CreationSettings);
	}
	return Sequence;
}

// Statics ---------------------------------------------------------------------------------------

IMPLEMENT_UCLASS(UCommonSessionStatics, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

USessionDefinition* UCommonSessionStatics::GetSessionDefinitionForWorld(const UWorld* World)
{
	if (!World)
	{
		UE_LOG(LogCommonSession, Warning, "GetSessionDefinitionForWorld: no world");
		return nullptr;
	}
	const TCHAR* DefinitionName = World->URL.GetOption("SessionDefinition=", nullptr);
	if (!DefinitionName)
	{
		return nullptr;
	}
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(World->GetGameInstance());
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	return State ? State->GetSessionDefinitionByName(FName(DefinitionName)) : nullptr;
}

void UCommonSessionStatics::CombineOptionsToString(FString& OutString, const TMap<FString, FString>& Options)
{
	for (const TPair<FString, FString>& Option : Options)
	{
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
