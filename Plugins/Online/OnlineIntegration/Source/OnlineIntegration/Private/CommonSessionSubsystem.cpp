#include "CommonSessionSubsystem.h"

#include "Engine/GameInstance.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineSessionBackendLinkPrivate.h"
#include "OnlineSessionIdText.h"
#include "SessionBackendLinkRegistry.h"
#include "SessionInformation.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(UCommonSessionSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("SessionDataUpdateQueue", &UCommonSessionSubsystem::SessionDataUpdateQueue);
}

UCommonSessionSubsystem::UCommonSessionSubsystem()
	: SessionBackendLinksById(MakeUnique<UE::OnlineIntegration::FSessionBackendLinkRegistry>())
{
}

UCommonSessionSubsystem::~UCommonSessionSubsystem() = default;

void UCommonSessionSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Collection.InitializeDependency(UOnlineIntegrationSubsystem::StaticClass());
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
