/*
 * Links the server with one player's client so that a game session can be mirrored on the client's
 * platform backend. The client registers its platform account in BeginPlay. The server can then
 * ask it to host a mirror session and gets the id back through a stored callback, or sends it an
 * id to join; member changes and presence timestamps follow the same remote calls. Each call has a
 * sender, which goes through CallRemote, and an _Implementation body, which does the work on the
 * receiving side.
 */
#include "OnlineIntegrationControllerComponent.h"

#include "CommonSessionSubsystem.h"
#include "ControllerComponentArguments.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfo.h"
#include "Online/OnlineIdRegistry.h"
#include "Online/OnlineServices.h"
#include "Online/Sessions.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "OnlineUserBackendLink.h"
#include "SessionDefinition.h"

using namespace UE::Online;

IMPLEMENT_USTRUCT(FMirrorSessionCreationParams, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("SessionDefinition", &FMirrorSessionCreationParams::SessionDefinition);
	Builder.Property("ActiveSessionProfile", &FMirrorSessionCreationParams::ActiveSessionProfile);
	Builder.Property("MaxPlayerCount", &FMirrorSessionCreationParams::MaxPlayerCount);
	Builder.Property("MainSessionId", &FMirrorSessionCreationParams::MainSessionId);
}

IMPLEMENT_USTRUCT(FSessionMemberAccountIdData, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("AccountIdRepData", &FSessionMemberAccountIdData::AccountIdRepData);
}

// The order of the fields is the wire format. One operator both writes and reads, so a field added
// or moved here changes both directions, and both machines need the same order.
FArchive& operator<<(FArchive& Ar, FMirrorSessionCreationParams& Params)
{
	return Ar << Params.SessionDefinition << Params.ActiveSessionProfile << Params.MaxPlayerCount << Params.MainSessionId;
}

FArchive& operator<<(FArchive& Ar, FSessionMemberAccountIdData& Data)
{
	return Ar << Data.AccountIdRepData;
}

IMPLEMENT_UCLASS(UOnlineIntegrationControllerComponent, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	using ThisClass = UOnlineIntegrationControllerComponent;
	// These names are the ones the senders below pass to CallRemote as text. Renaming a function
	// means changing both places.
	Builder.RemoteFunction("Client_UpdateSessionTimestampInPresence", &ThisClass::Client_UpdateSessionTimestampInPresence_Implementation, FUNC_NetClient);
	Builder.RemoteFunction("Client_RemoveSessionMembers", &ThisClass::Client_RemoveSessionMembers_Implementation, FUNC_NetClient);
	Builder.RemoteFunction("Client_AddSessionMembers", &ThisClass::Client_AddSessionMembers_Implementation, FUNC_NetClient);
	Builder.RemoteFunction("Server_ReceiveMirrorSession", &ThisClass::Server_ReceiveMirrorSession_Implementation, FUNC_NetServer);
	Builder.RemoteFunction("Client_RequestHostMirrorSession", &ThisClass::Client_RequestHostMirrorSession_Implementation, FUNC_NetClient);
	Builder.RemoteFunction("Client_ReceiveMirrorSession", &ThisClass::Client_ReceiveMirrorSession_Implementation, FUNC_NetClient);
	Builder.RemoteFunction("Server_RegisterControllerComponent", &ThisClass::Server_RegisterControllerComponent_Implementation, FUNC_NetServer);
}

namespace
{
	// The local name under which the mirror session is created, looked up, joined and left. Member
	// calls use it too, so they all act on the same session.
	const FName GameSessionName(TEXT("GameSession"));

	UOnlineSessionCoordinatorSubsystem* FindCoordinator(const UActorComponent& Component)
	{
		UWorld* World = Component.GetWorld();
		UOnlineSessionCoordinatorSubsystem* Coordinator = World ? World->GetSubsystem<UOnlineSessionCoordinatorSubsystem>() : nullptr;
		return IsValid(Coordinator) ? Coordinator : nullptr;
	}

	// Account ids are handles of the local process, so their replication bytes are sent instead.
	// ForEachMember turns them back into ids on the client.
	TArray<FSessionMemberAccountIdData> ToMemberData(const TArray<FAccountId>& AccountIds)
	{
		const FOnlineIdRegistryRegistry& Registry = FOnlineIdRegistryRegistry::Get();
		TArray<FSessionMemberAccountIdData> Data;
		Data.Reserve(AccountIds.Num());
		for (const FAccountId& AccountId : AccountIds)
		{
			Data.Add(FSessionMemberAccountIdData{Registry.ToReplicationData(AccountId)});
		}
		return Data;
	}

	// Whole seconds since the Unix epoch as decimal text: midnight UTC on 2 January 1970 gives
	// "86400". Fractions of a second are lost.
	FString TimestampText(const FDateTime& Timestamp)
	{
		return FString::Printf("%lld", static_cast<long long>(Timestamp.ToUnixTimestamp()));
	}
}

UOnlineIntegrationControllerComponent::UOnlineIntegrationControllerComponent()
{
	// Remote calls on a component need it to be replicated.
	SetIsReplicatedByDefault(true);
}

APlayerController* UOnlineIntegrationControllerComponent::GetPlayerController() const
{
	return Cast<APlayerController>(GetOuter());
}

// Success promises only a platform backend with services and a sessions interface. User and
// PlatformAccount are filled if they can be found, so a caller that needs either must test it as
// well.
bool UOnlineIntegrationControllerComponent::GetClientContext(FClientContext& OutContext) const
{
	const UWorld* World = GetWorld();
	UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
	const UOnlineIntegrationSubsystem* Core = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GameInstance);
	const UOnlineIntegrationState* State = Core ? Core->GetOnlineIntegrationState() : nullptr;
	UOnlineIntegrationBackend* PlatformBackend = IsValid(State) ? State->GetPlatformBackend() : nullptr;
	if (!IsValid(PlatformBackend) || !PlatformBackend->GetServices())
	{
		return false;
	}
	OutContext.Sessions = PlatformBackend->GetServices()->GetSessionsInterface();
	if (!OutContext.Sessions)
	{
		return false;
	}
	OutContext.PlatformBackend = PlatformBackend;
	const APlayerController* Controller = GetPlayerController();
	const UCommonUserSubsystem* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance);
	ULocalUserInfo* User = Controller && Users ? Users->GetUserInfoForLocalPlayer(Controller->GetLocalPlayer()) : nullptr;
	if (IsValid(User))
	{
		// Set before the account is looked up: a user without a platform link is still reported,
		// with the account left invalid.
		OutContext.User = User;
		if (const UOnlineUserBackendLink* Link = User->GetPlatformBackend(); IsValid(Link))
		{
			OutContext.PlatformAccount = Link->GetAccountId();
		}
	}
	return true;
}

void UOnlineIntegrationControllerComponent::BeginPlay()
{
	Super::BeginPlay();
	const APlayerController* Controller = GetPlayerController();
	// Only a remote client goes on. The server's copy has authority, and so has a player in a
	// standalone game or on the listen server itself.
	if (!Controller || Controller->HasAuthority())
	{
		return;
	}
	FClientContext Context;
	// Without a valid platform account there is nothing to register, and no later attempt is made
	// from here.
	if (!GetClientContext(Context) || !Context.PlatformAccount.IsValid())
	{
		return;
	}
	// The client keeps the same pair that it sends; the server fills its own copy once it has
	// accepted the claim.
	PlayerPlatformBackend = Context.PlatformBackend->GetServiceProviderName();
	PlatformAccountId = Context.PlatformAccount;
	Server_RegisterControllerComponent(FOnlineIdRegistryRegistry::Get().ToReplicationData(PlatformAccountId), PlayerPlatformBackend);
}

void UOnlineIntegrationControllerComponent::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	const APlayerController* Controller = GetPlayerController();
	// The two sides clean up different things: the server its callback and registration, the
	// client the mirror session it created.
	if (Controller && Controller->HasAuthority())
	{
		// An answer still on its way belongs to a player who is gone.
		HostMirrorSessionCallback.Unbind();
		if (UOnlineSessionCoordinatorSubsystem* Coordinator = FindCoordinator(*this))
		{
			Coordinator->UnregisterControllerComponent(this);
		}
	}
	else if (bHasMirrorSession)
	{
		DestroyMirrorSession();
	}
	Super::EndPlay(EndPlayReason);
}

// There is one callback slot, so a second request made before the answer replaces the first
// callback.
void UOnlineIntegrationControllerComponent::HostMirrorSession(const FMirrorSessionCreationParams& Params, FOnMirrorSessionCreated Callback)
{
	// Stored before the request goes out, so that the answer finds it in place.
	HostMirrorSessionCallback = std::move(Callback);
	Client_RequestHostMirrorSession(Params);
}

// An empty id makes the client leave its current session without joining another.
void UOnlineIntegrationControllerComponent::UpdateMirrorSession(const FString& SessionIdStr)
{
	Client_ReceiveMirrorSession(SessionIdStr);
}

void UOnlineIntegrationControllerComponent::AddSessionMember(const FAccountId& AccountId)
{
	// A single member travels as an array of one, so that both forms share one remote call and one
	// body.
	Client_AddSessionMembers(ToMemberData({AccountId}));
}

void UOnlineIntegrationControllerComponent::AddSessionMembers(const TArray<FAccountId>& AccountIds)
{
	Client_AddSessionMembers(ToMemberData(AccountIds));
}

void UOnlineIntegrationControllerComponent::RemoveSessionMember(const FAccountId& AccountId)
{
	Client_RemoveSessionMembers(ToMemberData({AccountId}));
}

void UOnlineIntegrationControllerComponent::RemoveSessionMembers(const TArray<FAccountId>& AccountIds)
{
	Client_RemoveSessionMembers(ToMemberData(AccountIds));
}

void UOnlineIntegrationControllerComponent::UpdateSessionTimestampInPresence(FDateTime Timestamp)
{
	const APlayerController* Controller = GetPlayerController();
	// Only the server's copy sends. On a client this function does nothing.
	if (Controller && Controller->HasAuthority())
	{
		Client_UpdateSessionTimestampInPresence(Timestamp);
	}
}

// Starts leaving the session without waiting for the result, since the component may be on its way
// out.
void UOnlineIntegrationControllerComponent::DestroyMirrorSession()
{
	FClientContext Context;
	if (GetClientContext(Context) && Context.PlatformAccount.IsValid())
	{
		Context.Sessions->LeaveSession(FLeaveSession::Params{Context.PlatformAccount, GameSessionName, true});
	}
	// Cleared even if the backend or account could no longer be found, so EndPlay does not try
	// again.
	bHasMirrorSession = false;
}

// Senders.

void UOnlineIntegrationControllerComponent::Client_UpdateSessionTimestampInPresence(FDateTime SessionTimestamp)
{
	CallRemote("Client_UpdateSessionTimestampInPresence", &UOnlineIntegrationControllerComponent::Client_UpdateSessionTimestampInPresence_Implementation, SessionTimestamp);
}

void UOnlineIntegrationControllerComponent::Client_RemoveSessionMembers(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData)
{
	CallRemote("Client_RemoveSessionMembers", &UOnlineIntegrationControllerComponent::Client_RemoveSessionMembers_Implementation, MembersAccountIdData);
}

void UOnlineIntegrationControllerComponent::Client_AddSessionMembers(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData)
{
	CallRemote("Client_AddSessionMembers", &UOnlineIntegrationControllerComponent::Client_AddSessionMembers_Implementation, MembersAccountIdData);
}

void UOnlineIntegrationControllerComponent::Server_ReceiveMirrorSession(const FString& SessionIdStr)
{
	CallRemote("Server_ReceiveMirrorSession", &UOnlineIntegrationControllerComponent::Server_ReceiveMirrorSession_Implementation, SessionIdStr);
}

void UOnlineIntegrationControllerComponent::Client_RequestHostMirrorSession(const FMirrorSessionCreationParams& SessionCreationParams)
{
	CallRemote("Client_RequestHostMirrorSession", &UOnlineIntegrationControllerComponent::Client_RequestHostMirrorSession_Implementation, SessionCreationParams);
}

void UOnlineIntegrationControllerComponent::Client_ReceiveMirrorSession(const FString& SessionIdStr)
{
	CallRemote("Client_ReceiveMirrorSession", &UOnlineIntegrationControllerComponent::Client_ReceiveMirrorSession_Implementation, SessionIdStr);
}

void UOnlineIntegrationControllerComponent::Server_RegisterControllerComponent(const TArray<uint8>& PlatformAccountIdRepData, FName PlatformBackend)
{
	CallRemote("Server_RegisterControllerComponent", &UOnlineIntegrationControllerComponent::Server_RegisterControllerComponent_Implementation, PlatformAccountIdRepData,
		PlatformBackend);
}

// Bodies.

void UOnlineIntegrationControllerComponent::Server_RegisterControllerComponent_Implementation(const TArray<uint8>& PlatformAccountIdRepData, FName PlatformBackend)
{
	// The arguments are what the client claims: take only a backend the server knows a services
	// type of and bytes that are an account of it, and one registration per player.
	if (bRegistered)
	{
		UE_LOG(LogOnlineIntegration, Warning, "Ignoring a second controller registration of %s", *GetPathName());
		return;
	}
	if (UE::OnlineIntegration::ServicesOfBackendName(PlatformBackend) == EOnlineServices::None)
	{
		UE_LOG(LogOnlineIntegration, Warning, "Ignoring controller registration of %s: backend '%s' names no online services", *GetPathName(), *PlatformBackend.ToString());
		return;
	}
	// The bytes are decoded for the services the client named, so the two arguments have to fit
	// each other.
	const FAccountId AccountId = UE::OnlineIntegration::DecodeRegisteredAccount(PlatformBackend, PlatformAccountIdRepData);
	if (!AccountId.IsValid())
	{
		UE_LOG(LogOnlineIntegration, Warning, "Ignoring controller registration of %s: the account is not one of backend '%s'", *GetPathName(), *PlatformBackend.ToString());
		return;
	}
	// Set only after both checks have passed: a refused claim does not use up the player's one
	// registration.
	bRegistered = true;
	// Both fields are filled before the coordinator receives this component, so it can read them
	// while registering it.
	PlayerPlatformBackend = PlatformBackend;
	PlatformAccountId = AccountId;
	if (UOnlineSessionCoordinatorSubsystem* Coordinator = FindCoordinator(*this))
	{
		Coordinator->RegisterControllerComponent(this);
	}
}

void UOnlineIntegrationControllerComponent::Server_ReceiveMirrorSession_Implementation(const FString& SessionIdStr)
{
	// The callback is taken out of its slot before it runs. A repeated or unrequested answer then
	// finds nothing bound and is ignored, and a callback that calls HostMirrorSession again does
	// not have its new request wiped.
	FOnMirrorSessionCreated Callback = std::move(HostMirrorSessionCallback);
	HostMirrorSessionCallback.Unbind();
	if (!Callback.IsBound())
	{
		return;
	}
	// An empty answer is a failed creation; anything else must name a session.
	if (!UE::OnlineIntegration::IsAcceptableMirrorAnswer(SessionIdStr))
	{
		UE_LOG(LogOnlineIntegration, Warning, "Mirror session answer of %s is not a session id; taken as a failed creation", *GetPathName());
		// The callback still runs, with the empty text that means failure, so whoever asked is not
		// left waiting for this answer.
		Callback.Execute(this, FString());
		return;
	}
	Callback.Execute(this, SessionIdStr);
}

// Creates the session on the client's platform backend and reports its id, or an empty text on
// failure. It needs a valid user because the creation parameters are made for that user.
void UOnlineIntegrationControllerComponent::Client_RequestHostMirrorSession_Implementation(const FMirrorSessionCreationParams& SessionCreationParams)
{
	FClientContext Context;
	if (!GetClientContext(Context) || !IsValid(Context.User))
	{
		return;
	}
	FCreateSession::Params Params = USessionDefinition::MakeSessionCreationParams(SessionCreationParams.SessionDefinition.Get(), SessionCreationParams.ActiveSessionProfile,
		Context.User, SessionCreationParams.MaxPlayerCount, TOptional<FString>(SessionCreationParams.MainSessionId), Context.PlatformBackend);
	// Creation may finish after the component or the sessions interface has gone, so the
	// completion handler holds neither alive.
	const TWeakObjectPtr<UOnlineIntegrationControllerComponent> WeakThis(this);
	const TWeakPtr<ISessions> WeakSessions = Context.Sessions;
	Context.Sessions->CreateSession(std::move(Params)).OnComplete([WeakThis, WeakSessions](const TOnlineResult<FCreateSession>& Result)
	{
		UOnlineIntegrationControllerComponent* This = WeakThis.Get();
		if (Result.IsError())
		{
			UE_LOG(LogOnlineIntegration, Error, "Failed to create mirror session! Error payload - %s. Mirrored backend won't work for this session",
				*Result.GetErrorValue().GetLogString());
			if (This)
			{
				// The empty text tells the server that creation failed.
				This->Server_ReceiveMirrorSession(FString());
			}
			return;
		}
		// The answer is sent through the component, so without it the server cannot be told.
		if (!This)
		{
			UE_LOG(LogOnlineIntegration, Error, "Failed to create mirror session! Error payload - this Ptr Was GarbageCollected. Mirrored backend won't work for this session");
			return;
		}
		const TSharedPtr<ISessions> Sessions = WeakSessions.Pin();
		// The id comes from looking the session up by name, not from the creation result. A
		// vanished interface is turned into an error result, so the branch below handles both
		// failures.
		const TOnlineResult<FGetSessionByName> Session = Sessions ? Sessions->GetSessionByName(FGetSessionByName::Params{GameSessionName}) : TOnlineResult<FGetSessionByName>(Errors::MissingInterface());
		if (Session.IsError())
		{
			UE_LOG(LogOnlineIntegration, Error, "Failed to create mirror session! Error payload - %s. Mirrored backend won't work for this session",
				*Session.GetErrorValue().GetLogString());
			This->Server_ReceiveMirrorSession(FString());
			return;
		}
		This->MirrorSessionId = Session.GetOkValue().Session->GetSessionId();
		// From here on EndPlay leaves the session. The flag is set before the server hears of the
		// session.
		This->bHasMirrorSession = true;
		// Calls the sender directly: UpdateSessionTimestampInPresence would drop the call, as a
		// client has no authority.
		This->Client_UpdateSessionTimestampInPresence(FDateTime::UtcNow());
		This->Server_ReceiveMirrorSession(UCommonSessionSubsystem::OnlineSessionIdToString(This->MirrorSessionId));
	});
}

// Swaps the client's session for the one the server names, in two asynchronous steps. The join
// waits until the leave has completed because both use the same local session name.
void UOnlineIntegrationControllerComponent::Client_ReceiveMirrorSession_Implementation(const FString& SessionIdStr)
{
	FClientContext Context;
	if (!GetClientContext(Context) || !Context.PlatformAccount.IsValid())
	{
		return;
	}
	const TWeakObjectPtr<UOnlineIntegrationControllerComponent> WeakThis(this);
	const TWeakPtr<ISessions> WeakSessions = Context.Sessions;
	// Copied out because Context is a local and is gone when the handlers run.
	const FAccountId Account = Context.PlatformAccount;
	// The result of leaving is not looked at, so the join goes ahead even if there was no session
	// to leave.
	Context.Sessions->LeaveSession(FLeaveSession::Params{Account, GameSessionName, true}).OnComplete([WeakThis, WeakSessions, Account, SessionIdStr](const TOnlineResult<FLeaveSession>&)
	{
		const TSharedPtr<ISessions> Sessions = WeakSessions.Pin();
		// With an empty id the work ends here, after the leave.
		if (!WeakThis.IsValid() || SessionIdStr.IsEmpty() || !Sessions)
		{
			return;
		}
		Sessions->JoinSession(FJoinSession::Params{Account, GameSessionName, UCommonSessionSubsystem::MakeOnlineSessionId(SessionIdStr), true})
			.OnComplete([WeakThis](const TOnlineResult<FJoinSession>&)
		{
			// Runs once the join has completed, whatever its result, if the component still
			// exists.
			if (UOnlineIntegrationControllerComponent* This = WeakThis.Get())
			{
				This->Client_UpdateSessionTimestampInPresence(FDateTime::UtcNow());
			}
		});
	});
}

// Shared body of adding and removing. It works through the sessions interface alone, so unlike
// session creation it does not ask for a valid user.
void UOnlineIntegrationControllerComponent::ForEachMember(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData, bool bAdd)
{
	FClientContext Context;
	if (!GetClientContext(Context))
	{
		return;
	}
	// The bytes are read as accounts of this client's own platform services, whichever services
	// the sender took them from.
	const EOnlineServices Services = Context.PlatformBackend->GetServices()->GetServicesProvider();
	FOnlineIdRegistryRegistry& Registry = FOnlineIdRegistryRegistry::Get();
	for (const FSessionMemberAccountIdData& Data : MembersAccountIdData)
	{
		const FAccountId AccountId = Registry.ToAccountId(Services, Data.AccountIdRepData);
		// An account that cannot be read here is skipped, and the rest of the list is still
		// handled.
		if (!AccountId.IsValid())
		{
			continue;
		}
		if (bAdd)
		{
			Context.Sessions->AddSessionMember(FAddSessionMember::Params{AccountId, GameSessionName});
		}
		else
		{
			Context.Sessions->RemoveSessionMember(FRemoveSessionMember::Params{AccountId, GameSessionName});
		}
	}
}

void UOnlineIntegrationControllerComponent::Client_AddSessionMembers_Implementation(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData)
{
	ForEachMember(MembersAccountIdData, true);
}

void UOnlineIntegrationControllerComponent::Client_RemoveSessionMembers_Implementation(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData)
{
	ForEachMember(MembersAccountIdData, false);
}

void UOnlineIntegrationControllerComponent::Client_UpdateSessionTimestampInPresence_Implementation(FDateTime SessionTimestamp)
{
	FClientContext Context;
	// Presence is written through the user, so a valid user is required; the platform account is
	// not tested here.
	if (!GetClientContext(Context) || !IsValid(Context.User))
	{
		return;
	}
	// Presence values are text, so the time is stored as its count of seconds.
	Context.User->SetPresenceValue(UE::OnlineIntegration::SessionKeys::LastGameSessionUpdateTimestampUTC().ToString(), TimestampText(SessionTimestamp));
}
