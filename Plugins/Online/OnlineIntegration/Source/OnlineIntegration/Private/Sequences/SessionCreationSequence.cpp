/*
 * Hosts a game, from clearing old sessions to the server travel. SetSessionCreationSettings
 * resolves the hosting backend, then Start runs a control flow that cleans up, creates the main
 * session, creates its mirrors, stores their ids in each other and starts the game.
 * CreatedSessions, keyed by provider name, carries the results between steps, and each loop keeps
 * its own backend index. A failed creation is reported and the flow goes on, leaving StartGame to
 * decide whether to travel. Without a hosting backend no session is created and the game starts
 * offline.
 */
#include "SessionCreationSequence.h"

#include "CommonSessionSubsystem.h"
#include "ControlFlowStatics.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameSession.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineFailureEvents.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineSessionBackendLink.h"
#include "OnlineUserBackendLink.h"
#include "SessionDefinition.h"
#include "SessionDelegates.h"
#include "SessionInformationPrivate.h"
#include "Sequences/SessionCreationTags.h"

using namespace UE::Online;
using UE::OnlineIntegration::DispatchFailureEvent;

IMPLEMENT_UCLASS(USessionCreationSequence, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden | CLASS_Config)
{
	Builder.Config("Game");
	Builder.Property("SessionCreationSettings", &USessionCreationSequence::SessionCreationSettings, CPF_BlueprintReadOnly);
	Builder.Property("SessionBackend", &USessionCreationSequence::SessionBackend, CPF_None);
	Builder.Property("OnlineIntegrationState", &USessionCreationSequence::OnlineIntegrationState, CPF_None);
	// In seconds, read from the Game config. Zero or less means no timeout.
	Builder.Property("SessionCreationTimeout", &USessionCreationSequence::SessionCreationTimeout, CPF_Config);
}

namespace
{
	const FString HostSessionFlowName("Host Session");
	const FString OfflinePayload("Offline");

	bool IsLoggedIn(const ULocalUserInfo* User, const UOnlineIntegrationBackend* Backend)
	{
		return IsValid(User) && User->GetLoginStatusForBackend(Backend) == ECommonUserLoginStatus::LoggedIn;
	}

	ISessionsPtr GetSessionsOf(const UOnlineIntegrationBackend* Backend)
	{
		// Either branch gives a TSharedPtr by value if needed, and the const reference keeps that
		// temporary alive until the function returns.
		const TSharedPtr<IOnlineServices>& Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
		return Services ? Services->GetSessionsInterface() : nullptr;
	}

	const TCHAR* ServicesNameOf(const UOnlineIntegrationBackend* Backend)
	{
		const TSharedPtr<IOnlineServices>& Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
		return LexToString(Services ? Services->GetServicesProvider() : EOnlineServices::None);
	}

	FCustomSessionSetting StringSetting(const FString& Value)
	{
		FCustomSessionSetting Setting;
		Setting.Data = FSchemaVariant(Value);
		// Public, so that players who are not in the session can read the ids they need to join.
		Setting.Visibility = ESchemaAttributeVisibility::Public;
		Setting.ID = 0;
		return Setting;
	}
}

// Must run before Start, on an object created inside the session subsystem, because the subsystem
// is found through the outer chain. SessionBackend stays null when the definition names no backend
// the state knows; the later steps read that as no online session.
void USessionCreationSequence::SetSessionCreationSettings(const FCommonSessionCreationSettings& InSettings)
{
	SetSubsystems(GetTypedOuter<UCommonSessionSubsystem>());
	SessionCreationSettings = InSettings;
	const UOnlineIntegrationSubsystem* Integration = OnlineIntegrationSubsystem.Get();
	OnlineIntegrationState = IsValid(Integration) ? Integration->GetOnlineIntegrationState() : nullptr;
	const USessionDefinition* Definition = SessionCreationSettings.SessionDefinition.Get();
	SessionBackend = (Definition && OnlineIntegrationState) ? OnlineIntegrationState->GetBackendByProvider(Definition->GetHostingBackend()) : nullptr;
}

UGameInstance* USessionCreationSequence::GetOwningGameInstance() const
{
	const UCommonSessionSubsystem* Sessions = CommonSessionSubsystem.Get();
	return IsValid(Sessions) ? Sessions->GetGameInstance() : nullptr;
}

// Returns true once the flow has been launched, even if the whole run ended inside this call.
// False means that nothing was launched, either because the sequence had already run or because it
// was cancelled here.
bool USessionCreationSequence::Start()
{
	if (!CommonSessionSubsystem)
	{
		return false;
	}
	// A second run would create the sessions again and travel twice.
	if (bStarted || IsFinished())
	{
		return false;
	}
	if (!CanCreateSession())
	{
		// Finishing opens the gate for the next sequence.
		Cancel();
		return false;
	}
	bStarted = true;
	UpdateStatusText(NSLOCTEXT("OnlineIntegration", "CreatingGame", "Creating Game..."));

	SessionCreationFlow = FControlFlowStatics::Find(this, HostSessionFlowName);
	if (SessionCreationFlow)
	{
		// Flows are found by owner and name, so one left from before is emptied first; otherwise
		// its old steps would run too.
		SessionCreationFlow->Reset();
	}
	else
	{
		SessionCreationFlow = FControlFlowStatics::Create(this, HostSessionFlowName);
	}
	if (!SessionCreationFlow)
	{
		Cancel();
		return false;
	}
	SessionCreationFlow->QueueControlFlowBranch(FString(), this, &ThisClass::DefineCreationBranch);

	// The timer is set before the flow runs. A run that finishes inside ExecuteFlow then clears it
	// in StartGame, whereas a timer set afterwards would outlive the run.
	if (SessionCreationTimeout > 0.0f)
	{
		if (UWorld* World = GetOwningWorld())
		{
			World->GetTimerManager().SetTimer(SessionCreationTimerHandle, FTimerDelegate::CreateUObject(this, &ThisClass::OnSessionCreationTimeout), SessionCreationTimeout, false);
		}
	}
	// Keep the flow: the whole run may end inside ExecuteFlow, and a cancel from a step drops it.
	const TSharedPtr<FControlFlow> Flow = SessionCreationFlow;
	Flow->ExecuteFlow();
	return true;
}

int32 USessionCreationSequence::DefineCreationBranch(TSharedRef<FControlFlowBranch> Branch)
{
	// The order matters. Cleanup comes first because new sessions reuse the name NAME_GameSession,
	// mirrors need the main session's id, and the metadata needs the ids of all sessions created.
	Branch->AddOrGetBranch(0, FString("Creating session"))
		.QueueConditionalLoop(FString(), this, &ThisClass::CleanupSessions)
		.QueueWait(FString(), this, &ThisClass::CreateMainSession)
		.QueueConditionalLoop(FString(), this, &ThisClass::CreateMirrorSessions)
		.QueueConditionalLoop(FString(), this, &ThisClass::StoreSessionMetadata)
		.QueueFunction(FString(), this, &ThisClass::StartGame);
	// Selects the branch registered under key 0 above.
	return 0;
}

// Checks up front that the hosting backend is connected and the host logged in, and reports a
// failure if not. With no hosting backend there is nothing to check and the game may start.
bool USessionCreationSequence::CanCreateSession()
{
	const UOnlineIntegrationBackend* Backend = SessionBackend.Get();
	if (!IsValid(Backend))
	{
		return true;
	}
	const ULocalUserInfo* Host = SessionCreationSettings.Host.Get();
	const bool bConnected = Backend->GetConnectionStatus() == EOnlineBackendConnectionStatus::Connected;
	if (bConnected && IsLoggedIn(Host, Backend))
	{
		return true;
	}
	// A host that is gone counts as not logged in, but is not the player's doing.
	const bool bHostNotLoggedIn = bConnected && (!Host || Host->GetLoginStatusForBackend(Backend) != ECommonUserLoginStatus::LoggedIn);
	// A connected backend with a logged-out host gives the login tag; a lost connection gives the
	// general failure tag, whatever the login status.
	DispatchFailureEvent(GetOwningGameInstance(),
		bHostNotLoggedIn ? FSessionCreationTags::NotLoggedInToOnlinePlayBackend.GetTag() : FSessionCreationTags::CreateMainSessionFailure.GetTag(), OfflinePayload);
	return false;
}

// Runs once per backend and ends when the index has no backend. All backends are visited, not just
// the hosting one, since each may still hold a session.
EConditionalLoopResult USessionCreationSequence::CleanupSessions(TSharedRef<FConditionalLoop> Loop)
{
	FControlFlow& Pass = Loop->CheckConditionFirst();
	UOnlineIntegrationBackend* Backend = OnlineIntegrationState ? OnlineIntegrationState->GetBackendByIndex(CleanupIndex) : nullptr;
	if (!Backend)
	{
		return EConditionalLoopResult::LoopFinished;
	}
	UpdateStatusText(NSLOCTEXT("OnlineIntegration", "CleaningUpSessions", "Cleaning up sessions..."));
	// The index moves on only after DestroySession has completed. Without that step the loop would
	// return to the same backend forever.
	Pass.QueueWait(FString(), this, &ThisClass::DestroySession, SessionCreationSettings.Host.Get(), Backend)
		.QueueFunction(FString(), [this] { ++CleanupIndex; });
	return EConditionalLoopResult::RunLoop;
}

// Every path must continue the node exactly once, directly or through the completion handler; a
// path that did not would leave the flow waiting until the timeout.
void USessionCreationSequence::CreateMainSession(TSharedRef<FControlFlowNode> Node)
{
	UOnlineIntegrationBackend* Backend = SessionBackend.Get();
	if (!IsValid(Backend))
	{
		Node->ContinueFlow();
		return;
	}
	ULocalUserInfo* Host = SessionCreationSettings.Host.Get();
	// Checked again because cleanup takes time and the host may have logged out since Start. The
	// flow still continues, and StartGame refuses to travel when it finds no session.
	if (!IsLoggedIn(Host, Backend))
	{
		UE::OnlineIntegration::DispatchFailureEventWithoutPayload(GetOwningGameInstance(), FSessionCreationTags::NotLoggedInToSessionBackend.GetTag());
		Node->ContinueFlow();
		return;
	}
	UpdateStatusText(NSLOCTEXT("OnlineIntegration", "CreatingMainSession", "Creating session..."));
	UE_LOG(LogCommonSession, Log, "Trying to create %s session", ServicesNameOf(Backend));
	const ISessionsPtr Sessions = GetSessionsOf(Backend);
	if (!Sessions)
	{
		// Connected backends of the game have sessions; one without is a configuration fault.
		HandleCreateMainSessionComplete(TOnlineResult<FCreateSession>(Errors::MissingInterface()), Node);
		return;
	}
	// The empty optional marks this as the main session; a mirror passes the main session's id
	// there.
	Sessions->CreateSession(USessionDefinition::MakeSessionCreationParams(SessionCreationSettings, TOptional<FString>(), Backend))
		.OnComplete(this, &ThisClass::HandleCreateMainSessionComplete, Node);
}

// Looks the new session up by name and files it under the provider name. If the lookup fails
// nothing is recorded, and later steps treat the backend as having no session.
void USessionCreationSequence::RecordCreatedSession(UOnlineIntegrationBackend* Backend)
{
	const UCommonSessionSubsystem* Sessions = CommonSessionSubsystem.Get();
	if (!IsValid(Sessions) || !IsValid(Backend))
	{
		return;
	}
	TOnlineResult<FGetSessionByName> Found = Sessions->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}, Backend);
	if (Found.IsOk())
	{
		CreatedSessions.Add(Backend->GetServiceProviderName(), Found.GetOkValue().Session);
	}
}

void USessionCreationSequence::HandleCreateMainSessionComplete(const TOnlineResult<FCreateSession>& Result, TSharedRef<FControlFlowNode> Node)
{
	if (Result.IsOk())
	{
		RecordCreatedSession(SessionBackend.Get());
	}
	else
	{
		DispatchFailureEvent(GetOwningGameInstance(), FSessionCreationTags::CreateMainSessionFailure.GetTag(), Result.GetErrorValue());
	}
	Node->ContinueFlow();
}

// Visits the backends by index and queues a creation for those the hosting backend lists as
// mirrors. With backends A, B and C, A hosting and only B listed, pass 0 skips A, pass 1 creates
// on B, pass 2 skips C and index 3 ends the loop.
EConditionalLoopResult USessionCreationSequence::CreateMirrorSessions(TSharedRef<FConditionalLoop> Loop)
{
	FControlFlow& Pass = Loop->CheckConditionFirst();
	const UOnlineIntegrationBackend* Hosting = SessionBackend.Get();
	const USessionDefinition* Definition = SessionCreationSettings.SessionDefinition.Get();
	// The index is compared with the list's size, so a null entry inside the list is skipped and
	// does not end the loop early.
	if (!IsValid(Hosting) || !IsValid(Definition) || !Definition->ShouldCreateMirrorSessions() || !OnlineIntegrationState
		|| MirrorIndex < 0 || MirrorIndex >= OnlineIntegrationState->GetBackendList().Num())
	{
		return EConditionalLoopResult::LoopFinished;
	}
	UpdateStatusText(NSLOCTEXT("OnlineIntegration", "CreatingMirrorSession", "Creating mirror session..."));
	UOnlineIntegrationBackend* Backend = OnlineIntegrationState->GetBackendByIndex(MirrorIndex);
	if (Backend && Backend != Hosting && Hosting->GetMirrorSessionBackends().Contains(Backend->GetServiceProviderName()))
	{
		if (IsLoggedIn(SessionCreationSettings.Host.Get(), Backend))
		{
			Pass.QueueWait(FString(), this, &ThisClass::CreateMirrorSession, Backend);
		}
		else
		{
			UE_LOG(LogCommonSession, Log, "User is not logged in to backend %s. Skipping mirror session creation.", *Backend->GetServiceProviderName().ToString());
		}
	}
	// Queued for skipped backends as well, since a pass that left the index alone would repeat
	// without end.
	Pass.QueueFunction(FString(), [this] { ++MirrorIndex; });
	return EConditionalLoopResult::RunLoop;
}

void USessionCreationSequence::CreateMirrorSession(TSharedRef<FControlFlowNode> Node, UOnlineIntegrationBackend* Backend)
{
	const ISessionsPtr Sessions = GetSessionsOf(Backend);
	UE_LOG(LogCommonSession, Log, "Trying to create %s session", ServicesNameOf(Backend));
	const UOnlineIntegrationBackend* Hosting = SessionBackend.Get();
	const TSharedRef<const ISession>* MainSession = IsValid(Hosting) ? CreatedSessions.Find(Hosting->GetServiceProviderName()) : nullptr;
	if (!MainSession)
	{
		// No mirror without a main session.
		Node->ContinueFlow();
		return;
	}
	if (!Sessions)
	{
		HandleCreateMirrorSessionComplete(TOnlineResult<FCreateSession>(Errors::MissingInterface()), Node, Backend);
		return;
	}
	// The main session's id travels as text, because the mirror lives on another backend that can
	// only store it as a setting.
	const FString MainSessionId = UCommonSessionSubsystem::OnlineSessionIdToString((*MainSession)->GetSessionId());
	Sessions->CreateSession(USessionDefinition::MakeSessionCreationParams(SessionCreationSettings, TOptional<FString>(MainSessionId), Backend))
		.OnComplete(this, &ThisClass::HandleCreateMirrorSessionComplete, Node, Backend);
}

void USessionCreationSequence::HandleCreateMirrorSessionComplete(const TOnlineResult<FCreateSession>& Result, TSharedRef<FControlFlowNode> Node, UOnlineIntegrationBackend* Backend)
{
	if (Result.IsOk())
	{
		RecordCreatedSession(Backend);
	}
	else
	{
		DispatchFailureEvent(GetOwningGameInstance(), FSessionCreationTags::CreateMirrorSessionFailure.GetTag(), Result.GetErrorValue());
	}
	Node->ContinueFlow();
}

// Visits all backends when there is a hosting one; those without a game session are passed over in
// StoreSessionMetadataForBackend.
EConditionalLoopResult USessionCreationSequence::StoreSessionMetadata(TSharedRef<FConditionalLoop> Loop)
{
	FControlFlow& Pass = Loop->CheckConditionFirst();
	UOnlineIntegrationBackend* Backend = (IsValid(SessionBackend.Get()) && OnlineIntegrationState) ? OnlineIntegrationState->GetBackendByIndex(MetadataIndex) : nullptr;
	if (!Backend)
	{
		return EConditionalLoopResult::LoopFinished;
	}
	UpdateStatusText(NSLOCTEXT("OnlineIntegration", "StoringSessionMetadata", "Storing session metadata..."));
	Pass.QueueWait(FString(), this, &ThisClass::StoreSessionMetadataForBackend, Backend)
		.QueueFunction(FString(), [this] { ++MetadataIndex; });
	return EConditionalLoopResult::RunLoop;
}

// Writes the references that tie the sessions together. With A hosting and B as its mirror, A's
// session stores A as the session backend and B's id under B's key, while B's session stores A as
// the session backend and A's id under A's key.
void USessionCreationSequence::StoreSessionMetadataForBackend(TSharedRef<FControlFlowNode> Node, UOnlineIntegrationBackend* Backend)
{
	const UCommonSessionSubsystem* Sessions = CommonSessionSubsystem.Get();
	const UOnlineIntegrationBackend* Hosting = SessionBackend.Get();
	if (!IsValid(Sessions) || !IsValid(Hosting) || Sessions->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}, Backend).IsError())
	{
		Node->ContinueFlow();
		return;
	}
	UpdateStatusText(NSLOCTEXT("OnlineIntegration", "StoringSessionMetadata", "Storing session metadata..."));

	const FName& HostingName = Hosting->GetServiceProviderName();
	const ULocalUserInfo* Host = SessionCreationSettings.Host.Get();
	const UOnlineUserBackendLink* HostLink = IsValid(Host) ? Host->GetUserBackend(Backend) : nullptr;
	FUpdateSessionSettings::Params Update;
	// If the host has no link on this backend, the update goes out with a default account id.
	Update.LocalAccountId = HostLink ? HostLink->GetAccountId() : FAccountId();
	Update.SessionName = NAME_GameSession;
	FCustomSessionSettingsMap& Settings = Update.Mutations.UpdatedCustomSettings;
	Settings.Add(UE::OnlineIntegration::SessionKeys::SessionBackend(), StringSetting(HostingName.ToString()));
	if (Backend == Hosting)
	{
		for (const FName& MirrorName : Hosting->GetMirrorSessionBackends())
		{
			// A backend listing itself has no mirror of its own: the main session's id under its
			// own name would read as a mirror on the same backend.
			const TSharedRef<const ISession>* Mirror = MirrorName != HostingName ? CreatedSessions.Find(MirrorName) : nullptr;
			if (Mirror)
			{
				Settings.Add(UE::OnlineIntegration::SessionKeys::SessionIdKey(MirrorName.ToString()),
					StringSetting(UCommonSessionSubsystem::OnlineSessionIdToString((*Mirror)->GetSessionId())));
			}
		}
	}
	else if (const TSharedRef<const ISession>* MainSession = CreatedSessions.Find(HostingName);
		MainSession && Hosting->GetMirrorSessionBackends().Contains(Backend->GetServiceProviderName()))
	{
		// Reached only for a listed mirror and a recorded main session; other backends get just
		// the hosting backend's name.
		Settings.Add(UE::OnlineIntegration::SessionKeys::SessionIdKey(HostingName.ToString()),
			StringSetting(UCommonSessionSubsystem::OnlineSessionIdToString((*MainSession)->GetSessionId())));
	}

	const ISessionsPtr BackendSessions = GetSessionsOf(Backend);
	if (!BackendSessions)
	{
		Node->ContinueFlow();
		return;
	}
	// Settings refers into Update, so it must not be used after this move.
	BackendSessions->UpdateSessionSettings(std::move(Update)).OnComplete(this, &ThisClass::HandleStoreSessionMetadataComplete, Node);
}

void USessionCreationSequence::HandleStoreSessionMetadataComplete(const TOnlineResult<FUpdateSessionSettings>& Result, TSharedRef<FControlFlowNode> Node)
{
	// The game goes on without the cross-references, but a session that lacks them cannot be
	// resolved with its hosting backend, so nobody can join it: say so.
	if (Result.IsError())
	{
		UE_LOG(LogCommonSession, Warning, "Storing the session metadata failed: %s. Players cannot join the session through its id.", *Result.GetErrorValue().GetLogString());
	}
	Node->ContinueFlow();
}

// Ends the creation part: builds the session information, gives it to the host, announces it and
// travels. Travel is refused only when the definition names a hosting backend whose session cannot
// be found; a missing definition or an offline one still travels.
void USessionCreationSequence::StartGame()
{
	UpdateStatusText(NSLOCTEXT("OnlineIntegration", "StartingGame", "Starting game..."));
	// Past this point the creation timeout must not cancel a sequence that is already travelling.
	ClearTimeout();

	const USessionDefinition* Definition = SessionCreationSettings.SessionDefinition.Get();
	bool bTravel = true;
	if (!IsValid(Definition))
	{
		UE_LOG(LogCommonSession, Error, "Session definition is invalid. Traveling without a session definition.");
	}
	else
	{
		if (!Definition->GetHostingBackend().IsNone())
		{
			const UCommonSessionSubsystem* Sessions = CommonSessionSubsystem.Get();
			const UOnlineIntegrationBackend* Backend = SessionBackend.Get();
			const bool bFound = IsValid(Sessions) && IsValid(Backend) && Sessions->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}, Backend).IsOk();
			if (!bFound)
			{
				UE_LOG(LogCommonSession, Error, "Session creation failed for service backend. Cannot continue with travel.");
				bTravel = false;
			}
		}
		Definition->ConfigureNetDriverBeforeTravel(SessionCreationSettings);
	}

	ULocalUserInfoPrivate* Host = Cast<ULocalUserInfoPrivate>(SessionCreationSettings.Host.Get());
	UCommonSessionSubsystem* Sessions = CommonSessionSubsystem.Get();
	if (IsValid(Host) && IsValid(Sessions))
	{
		USessionInformationPrivate* SessionInformation = NewObject<USessionInformationPrivate>(Sessions);
		SessionInformation->SetHostUser(Host->GetOnlineUserInfo());
		SessionInformation->SetSessionDefinition(SessionCreationSettings.SessionDefinition.Get());
		SessionInformation->SetCurrentProfile(SessionCreationSettings.SessionProfile);
		const FName HostingName = IsValid(Definition) ? Definition->GetHostingBackend() : FName();
		for (const TPair<FName, TSharedRef<const ISession>>& Created : CreatedSessions)
		{
			UOnlineSessionBackendLink* Link = Sessions->CreateSessionBackendLink(Created.Value->GetSessionId());
			if (Link)
			{
				// The second argument marks the main link, which is the one whose provider is the
				// hosting backend.
				SessionInformation->AddSessionBackend(Link, Created.Key == HostingName, Created.Value);
			}
		}
		Host->SetGameSession(SessionInformation);
	}
	USessionInformation* GameSession = IsValid(Host) ? Host->GetGameSession() : nullptr;
	// Sent after the host has its game session, so listeners can use it, and also sent when no
	// travel follows. The session is null without a valid host.
	NotifySessionSetupComplete(GameSession);

	if (!bTravel)
	{
		// No travel event will end the sequence on this path, so it is finished here.
		NotifySequenceFinished();
		return;
	}
	UWorld* World = GetOwningWorld();
	// Bound before the travel is requested, so that events raised during ServerTravel are not
	// missed.
	BindTravelDelegates();
	FTravelOptions Options;
	// Listeners receive the options before the URL is built from them; a later broadcast could no
	// longer affect the travel.
	FSessionDelegates::OnJustAboutToTravel->Broadcast(SessionCreationSettings.Host.Get(), Options);
	const FString URL = SessionCreationSettings.ConstructTravelURL(std::move(Options));
	if (!World || !World->ServerTravel(URL, /*bAbsolute*/ true, /*bShouldSkipGameNotify*/ false))
	{
		// No travel event will come: waiting for one would keep the sequence pending for good and
		// block every later sequence.
		UE_LOG(LogCommonSession, Error, "Server travel to %s was refused.", *URL);
		Cancel();
	}
}

// Attaches the game session actor of the new world to the host's session information. It has to
// wait for the travel, as the actor belongs to the new world's game mode; without a game mode the
// actor is set to null.
void USessionCreationSequence::OnTravelFinished(UWorld* World)
{
	Super::OnTravelFinished(World);
	ULocalUserInfoPrivate* Host = Cast<ULocalUserInfoPrivate>(SessionCreationSettings.Host.Get());
	USessionInformationPrivate* GameSession = IsValid(Host) ? Cast<USessionInformationPrivate>(Host->GetGameSession()) : nullptr;
	if (!IsValid(GameSession))
	{
		return;
	}
	const AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
	GameSession->SetGameSessionActor(GameMode ? GameMode->GameSession.Get() : nullptr);
}

bool USessionCreationSequence::IsTimeoutPending() const
{
	const UWorld* World = GetOwningWorld();
	return World && SessionCreationTimerHandle.IsValid() && World->GetTimerManager().IsTimerActive(SessionCreationTimerHandle);
}

void USessionCreationSequence::ClearTimeout()
{
	if (!SessionCreationTimerHandle.IsValid())
	{
		return;
	}
	if (UWorld* World = GetOwningWorld())
	{
		World->GetTimerManager().ClearTimer(SessionCreationTimerHandle);
	}
	// Invalidated even when the world is gone, so IsTimeoutPending cannot report an old timer.
	SessionCreationTimerHandle.Invalidate();
}

// Stops the flow before the base class finishes the sequence, so no later step runs on a finished
// one, and clears the timer so that it cannot fire afterwards.
void USessionCreationSequence::Cancel()
{
	if (SessionCreationFlow)
	{
		SessionCreationFlow->CancelFlow();
	}
	ClearTimeout();
	Super::Cancel();
}

void USessionCreationSequence::OnSessionCreationTimeout()
{
	// The timer fires once and is spent, so the handle is dropped and ClearTimeout has nothing
	// left to clear.
	SessionCreationTimerHandle.Invalidate();
	if (IsFinished())
	{
		return;
	}
	// Cancelled before the failure is sent, so whoever handles it finds this sequence already
	// over.
	Cancel();
	DispatchFailureEvent(GetOwningGameInstance(), FSessionCreationTags::CreateSessionTimeout.GetTag(), FString());
}
