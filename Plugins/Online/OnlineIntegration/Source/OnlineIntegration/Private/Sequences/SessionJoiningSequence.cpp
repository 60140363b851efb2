/*
 * Brings a player into an online session, or to a raw address, through a control flow of three
 * steps: leave the current game session on the listed backends, join the target on its backends,
 * then resolve the address and travel. SetJoinParams must come before Start, which refuses
 * incomplete input. The first two steps are asynchronous and resume the flow when their combined
 * futures complete; the last runs in one go. JoinedSessions holds what must be left again if the
 * sequence ends early, and a non-empty TravelURL marks the point from which Cancel leaves nothing.
 */
#include "SessionJoiningSequence.h"

#include "Async/Future.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "ControlFlowStatics.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineCallJoin.h"
#include "OnlineFailureEvents.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineSessionBackendLink.h"
#include "OnlineUserBackendLink.h"
#include "Sequences/SessionJoiningTags.h"
#include "CommonSessionStatics.h"
#include "SessionDelegates.h"
#include "SessionInformationPrivate.h"

using namespace UE::Online;

// One outstanding join call, shared by its completion lambda and PendingJoins, so that either the
// backend's answer or Cancel can settle the future the flow waits on.
struct USessionJoiningSequence::FJoinWait
{
	TPromise<bool> Promise;
	bool bDone = false;

	void Complete(bool bSucceeded)
	{
		// A promise accepts one value only. After Cancel has answered false, the backend's late
		// answer lands here and is dropped.
		if (!bDone)
		{
			bDone = true;
			Promise.SetValue(bSucceeded);
		}
	}
};

IMPLEMENT_UCLASS(USessionJoiningSequence, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden | CLASS_Config)
{
	Builder.Config("Game");
	Builder.Property("LocalUserInfo", &USessionJoiningSequence::LocalUserInfo, CPF_None);
	Builder.Property("SessionBackend", &USessionJoiningSequence::SessionBackend, CPF_None);
	// Read from the Game config. Zero or a negative value means Start sets no timer.
	Builder.Property("SessionJoiningTimeout", &USessionJoiningSequence::SessionJoiningTimeout, CPF_Config);
}

namespace
{
	const FString JoinSessionFlowName("JoinSession");

	// Folds a missing backend, missing services and a missing interface into one null result, so
	// callers have a single pointer to test.
	ISessionsPtr GetSessionsOf(const UOnlineIntegrationBackend* Backend)
	{
		const TSharedPtr<IOnlineServices>& Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
		return Services ? Services->GetSessionsInterface() : nullptr;
	}
}

// Derives the backend and the local user from the parameters. Whatever cannot be resolved becomes
// null without an error here; Start does the refusing. A raw-address join has no session and so
// leaves SessionBackend null.
void USessionJoiningSequence::SetJoinParams(const FSessionJoinParams& InJoinParams, UCommonSessionSubsystem* InCommonSessionSubsystem)
{
	SetSubsystems(InCommonSessionSubsystem);
	JoinParams = InJoinParams;
	const USessionInformation* Session = JoinParams.OnlineSession.Get();
	const UOnlineSessionBackendLink* Link = IsValid(Session) ? Session->GetSessionBackend() : nullptr;
	SessionBackend = IsValid(Link) ? Link->GetOnlineBackend() : nullptr;
	const APlayerController* Player = JoinParams.Player.Get();
	const UGameInstance* GameInstance = IsValid(InCommonSessionSubsystem) ? InCommonSessionSubsystem->GetGameInstance() : nullptr;
	const UCommonUserSubsystem* Users = GameInstance ? UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance) : nullptr;
	LocalUserInfo = (Player && Users) ? Users->GetUserInfoForLocalPlayer(Player->GetLocalPlayer()) : nullptr;
}

// Returns true once the flow was launched, even if it failed or finished during the call, so true
// does not mean joined.
bool USessionJoiningSequence::Start()
{
	// A repeated call returns without Cancel, which would otherwise tear down the join already
	// running.
	if (bStarted || IsFinished())
	{
		return false;
	}
	const bool bSessionJoin = IsValid(JoinParams.OnlineSession.Get());
	// A valid session takes precedence: with both a session and a raw address set, a backend is
	// required and the address is ignored.
	const bool bCanStart = IsValid(JoinParams.Player.Get()) && IsValid(LocalUserInfo.Get()) && IsValid(CommonSessionSubsystem.Get())
		&& (bSessionJoin ? IsValid(SessionBackend.Get()) : !JoinParams.RawAddress.IsEmpty());
	if (!bCanStart)
	{
		// Nothing is reported, but a refused sequence must not stay pending and block the next.
		Cancel();
		return false;
	}
	bStarted = true;
	SessionJoiningFlow = FControlFlowStatics::Create(this, JoinSessionFlowName);
	if (!SessionJoiningFlow)
	{
		Cancel();
		return false;
	}
	// The old sessions go first because the new ones are joined under the same name,
	// NAME_GameSession. The two waiting steps hold the flow until ContinueFlow is called on their
	// node.
	SessionJoiningFlow->QueueWait(FString(), this, &ThisClass::CleanupSessions)
		.QueueWait(FString(), this, &ThisClass::JoinOnlineSessions)
		.QueueFunction(FString(), this, &ThisClass::ConnectToGame);
	// Set before the flow runs, since ConnectToGame may be reached inside ExecuteFlow and clears
	// the timer. Set afterwards, it could fire on a join that is already travelling.
	if (SessionJoiningTimeout > 0.0f)
	{
		if (UWorld* World = GetOwningWorld())
		{
			World->GetTimerManager().SetTimer(SessionJoiningTimerHandle, FTimerDelegate::CreateUObject(this, &ThisClass::OnSessionJoiningTimeout), SessionJoiningTimeout, false);
		}
	}
	// The local reference keeps the flow object alive while it executes, even if the member is
	// released meanwhile.
	const TSharedPtr<FControlFlow> Flow = SessionJoiningFlow;
	Flow->ExecuteFlow();
	// The flow may have finished the sequence already; the status then no longer matters.
	if (!IsFinished())
	{
		UpdateStatusText(NSLOCTEXT("OnlineIntegration", "JoiningSession", "Joining Game..."));
	}
	return true;
}

void USessionJoiningSequence::CleanupSessions(TSharedRef<FControlFlowNode> Node)
{
	UCommonSessionSubsystem* Sessions = CommonSessionSubsystem.Get();
	const UOnlineIntegrationSubsystem* Integration = OnlineIntegrationSubsystem.Get();
	const UOnlineIntegrationState* State = IsValid(Integration) ? Integration->GetOnlineIntegrationState() : nullptr;
	TArray<TFuture<bool>> Leaves;
	if (IsValid(Sessions) && State)
	{
		for (UOnlineIntegrationBackend* Backend : State->GetBackendList())
		{
			// A failed leave neither stops the join nor counts as its error.
			Leaves.Add(Sessions->DestroySession(LocalUserInfo.Get(), NAME_GameSession, Backend).Then([](auto&&) { return true; }));
		}
	}
	UE::OnlineIntegration::WhenAllCallsSucceed(std::move(Leaves)).Then([Node](auto&&) { Node->ContinueFlow(); });
}

// Starts the joins side by side, one for each usable link, and waits for them together. With three
// links, one of them on a backend where the player has no account, two joins are awaited.
void USessionJoiningSequence::JoinOnlineSessions(TSharedRef<FControlFlowNode> Node)
{
	const USessionInformation* Session = JoinParams.OnlineSession.Get();
	ULocalUserInfo* User = LocalUserInfo.Get();
	TArray<TFuture<bool>> Joins;
	if (IsValid(Session) && IsValid(User))
	{
		const TArray<TObjectPtr<UOnlineSessionBackendLink>> Links = Session->GetBackends();
		for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Links)
		{
			UOnlineIntegrationBackend* Backend = IsValid(Link.Get()) ? Link->GetOnlineBackend() : nullptr;
			const UOnlineUserBackendLink* UserLink = Backend ? User->GetUserBackend(Backend) : nullptr;
			const ISessionsPtr Sessions = GetSessionsOf(Backend);
			// An unusable backend is skipped without an error. If it is the one to connect
			// through, ConnectToGame fails later.
			if (!IsValid(UserLink) || !Sessions)
			{
				continue;
			}
			const std::shared_ptr<FJoinWait> Wait = std::make_shared<FJoinWait>();
			// The wait must be listed before the call goes out: an answer arriving inside
			// JoinSession removes it from PendingJoins, and adding it afterwards would leave a
			// stale entry.
			Joins.Add(Wait->Promise.GetFuture());
			PendingJoins.Add(Wait);
			FJoinSession::Params Params;
			Params.LocalAccountId = UserLink->GetAccountId();
			Params.SessionName = NAME_GameSession;
			Params.SessionId = Link->GetSessionId();
			Params.bPresenceEnabled = true;
			// Held by the lambda: a sequence gone before the answer still keeps the promise.
			const FJoinedSession Joined{Backend, Link->GetSessionId()};
			Sessions->JoinSession(std::move(Params)).OnComplete([WeakThis = TWeakObjectPtr<ThisClass>(this), Joined, Wait](const TOnlineResult<FJoinSession>& Result)
			{
				ThisClass* This = WeakThis.Get();
				if (This && !This->IsFinished())
				{
					This->HandleJoinSessionComplete(Result, Wait, Joined);
					return;
				}
				// A join that lands after the sequence ended without travel leaves again at once.
				if (This && Result.IsOk() && This->TravelURL.IsEmpty())
				{
					This->LeaveJoinedSession(Joined);
				}
				Wait->Complete(Result.IsOk());
			});
		}
	}
	// The combined result is ignored, so one failed join does not end the sequence. ConnectToGame
	// decides by looking up the session on SessionBackend.
	UE::OnlineIntegration::WhenAllCallsSucceed(std::move(Joins)).Then([Node](auto&&) { Node->ContinueFlow(); });
}

void USessionJoiningSequence::HandleJoinSessionComplete(const TOnlineResult<FJoinSession>& Result, std::shared_ptr<FJoinWait> Wait, const FJoinedSession& Joined)
{
	if (Result.IsError())
	{
		Errors.Add({FSessionJoiningTags::JoinSessionsFailure.GetTag(), Result.GetErrorValue()});
	}
	else
	{
		JoinedSessions.Add(Joined);
	}
	// Completing comes last because it can resume the flow at once, and ConnectToGame may then
	// need the error or joined session recorded above.
	PendingJoins.Remove(Wait);
	Wait->Complete(Result.IsOk());
}

// Ends the sequence before travel. The error is added last, so NotifySequenceFinished reports it
// in preference to earlier join errors: after one failed join, Errors holds two entries and the
// second is dispatched.
void USessionJoiningSequence::FailConnection(const FOnlineError& Error)
{
	Errors.Add({FSessionJoiningTags::GetGameSessionResultFailure.GetTag(), Error});
	LeaveJoinedSessions();
	NotifySequenceFinished();
}

void USessionJoiningSequence::LeaveJoinedSessions()
{
	// The list is emptied before any leave starts, so a second call finds nothing to leave twice.
	const TArray<FJoinedSession> Joined = std::move(JoinedSessions);
	JoinedSessions.Reset();
	for (const FJoinedSession& Session : Joined)
	{
		LeaveJoinedSession(Session);
	}
	ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(LocalUserInfo.Get());
	// Cleared only while it is still this sequence's session; another one set since then stays.
	if (IsValid(User) && IsValid(JoinParams.OnlineSession.Get()) && User->GetGameSession() == JoinParams.OnlineSession.Get())
	{
		User->SetGameSession(nullptr);
	}
}

// LeaveSession takes a name, not an id, so the id stored under that name is compared first.
void USessionJoiningSequence::LeaveJoinedSession(const FJoinedSession& Joined) const
{
	UOnlineIntegrationBackend* Backend = Joined.Backend.Get();
	const ULocalUserInfo* User = LocalUserInfo.Get();
	const UOnlineUserBackendLink* UserLink = IsValid(User) && IsValid(Backend) ? User->GetUserBackend(Backend) : nullptr;
	const ISessionsPtr Sessions = GetSessionsOf(Backend);
	if (!IsValid(UserLink) || !Sessions)
	{
		return;
	}
	// Only the session this sequence joined: the player may be in another one by now.
	const TOnlineResult<FGetSessionByName> Named = Sessions->GetSessionByName(FGetSessionByName::Params{NAME_GameSession});
	if (Named.IsError() || Named.GetOkValue().Session->GetSessionId() != Joined.SessionId)
	{
		return;
	}
	// Not awaited: nothing follows from the leave.
	Sessions->LeaveSession(FLeaveSession::Params{UserLink->GetAccountId(), NAME_GameSession, false});
}

// TravelURL is already set by now, so Cancel would skip the leaving; it has to be done here.
void USessionJoiningSequence::OnTravelFailure()
{
	Super::OnTravelFailure();
	LeaveJoinedSessions();
}

void USessionJoiningSequence::ConnectToGame()
{
	UpdateStatusText(NSLOCTEXT("OnlineIntegration", "ConnectingToGame", "Connecting to game..."));
	// From here the outcome is settled without waiting, so the timeout has nothing left to guard.
	ClearTimeout();

	ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(LocalUserInfo.Get());
	USessionInformation* Session = JoinParams.OnlineSession.Get();
	const bool bSessionJoin = IsValid(Session);
	UCommonSessionSubsystem* Sessions = CommonSessionSubsystem.Get();
	if (IsValid(User))
	{
		// A raw-address join gets a fresh session object in place of a listed one. For a session
		// join, the failure exits below undo this through LeaveJoinedSessions.
		User->SetGameSession(bSessionJoin ? Session : NewObject<USessionInformationPrivate>(Sessions));
	}
	USessionInformation* GameSession = IsValid(User) ? User->GetGameSession() : nullptr;
	APlayerController* Player = JoinParams.Player.Get();
	UEngine* Engine = GEngine;

	FString Address;
	if (bSessionJoin)
	{
		const UOnlineIntegrationBackend* Backend = SessionBackend.Get();
		if (!IsValid(Sessions) || !IsValid(Backend))
		{
			FailConnection(Errors::InvalidState());
			return;
		}
		// This is where a failed join on the main backend shows: no session is stored under the
		// name, and the lookup's error ends the sequence.
		const TOnlineResult<FGetSessionByName> Found = Sessions->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}, Backend);
		if (Found.IsError())
		{
			FailConnection(Found.GetErrorValue());
			return;
		}
		const UOnlineUserBackendLink* UserLink = IsValid(User) ? User->GetUserBackend(Backend) : nullptr;
		const ISessionsPtr BackendSessions = GetSessionsOf(Backend);
		if (!IsValid(UserLink) || !BackendSessions)
		{
			FailConnection(!BackendSessions ? Errors::MissingInterface() : Errors::InvalidUser());
			return;
		}
		FGetResolvedConnectString::Params Params;
		Params.LocalAccountId = UserLink->GetAccountId();
		Params.SessionId = Found.GetOkValue().Session->GetSessionId();
		Params.PortType = NAME_GamePort;
		const TOnlineResult<FGetResolvedConnectString> Resolved = BackendSessions->GetResolvedConnectString(std::move(Params));
		if (Resolved.IsError())
		{
			FailConnection(Resolved.GetErrorValue());
			return;
		}
		// The services' answer is an address and nothing more: options come from this side only.
		Address = Resolved.GetOkValue().ResolvedConnectString;
		// Unreal URLs use '?' to start an option and '#' for a portal, so an answer such as
		// "host:7777?listen" is refused with InvalidParams.
		if (Address.IsEmpty() || Address.Contains(FString("?")) || Address.Contains(FString("#")))
		{
			FailConnection(Errors::InvalidParams());
			return;
		}
		if (Engine)
		{
			// The definitions are engine-wide and choose the driver for the coming connection, so
			// they must be replaced before ClientTravel.
			Engine->NetDriverDefinitions = Backend->GetNetDriverDefinitions();
		}
	}
	else
	{
		const UOnlineIntegrationSubsystem* Integration = OnlineIntegrationSubsystem.Get();
		if (Engine && IsValid(Integration))
		{
			Engine->NetDriverDefinitions = Integration->GetDefaultNetDriverDefinitions();
		}
		Address = JoinParams.RawAddress;
	}

	// Bound before the travel starts, so that an early travel failure still reaches this sequence.
	BindTravelDelegates();
	NotifySessionSetupComplete(GameSession);
	FTravelOptions Options;
	FSessionDelegates::OnJustAboutToTravel->Broadcast(LocalUserInfo.Get(), Options);
	FString OptionsText;
	UCommonSessionStatics::CombineOptionsToString(OptionsText, Options);
	// Setting this changes what ending means: Cancel no longer leaves the joined sessions, and a
	// join answered after the end is kept.
	TravelURL = Address + OptionsText;
	if (IsValid(Player))
	{
		Player->ClientTravel(TravelURL, TRAVEL_Absolute, false, FGuid());
	}
	if (!bSessionJoin || !IsValid(Player))
	{
		// A raw-address join does not wait for its travel; its bindings go with it, so that the
		// travel's events cannot finish it a second time.
		Cancel();
	}
}

void USessionJoiningSequence::OnSessionJoiningTimeout()
{
	SessionJoiningTimerHandle.Invalidate();
	if (IsFinished())
	{
		return;
	}
	// Cancelling first means listeners of the failure event find the joined sessions left and the
	// sequence ended.
	Cancel();
	UE::OnlineIntegration::DispatchFailureEvent(CommonSessionSubsystem ? CommonSessionSubsystem->GetGameInstance() : nullptr, FSessionJoiningTags::JoinSessionsTimeout.GetTag(), FString());
}

void USessionJoiningSequence::ClearTimeout()
{
	if (!SessionJoiningTimerHandle.IsValid())
	{
		return;
	}
	if (UWorld* World = GetOwningWorld())
	{
		World->GetTimerManager().ClearTimer(SessionJoiningTimerHandle);
	}
	// Invalidated even when the world is gone, so later calls return early.
	SessionJoiningTimerHandle.Invalidate();
}

// The order matters: leave while the sequence still counts as unfinished, stop the flow, then
// settle the open joins. A join that succeeds after this is left again by its own completion
// lambda.
void USessionJoiningSequence::Cancel()
{
	if (!IsFinished() && TravelURL.IsEmpty())
	{
		// Ended before the travel: whatever was joined so far is left again.
		LeaveJoinedSessions();
	}
	if (SessionJoiningFlow)
	{
		SessionJoiningFlow->CancelFlow();
	}
	ClearTimeout();
	// The flow is stopped, so answering the joins now continues nothing.
	TArray<std::shared_ptr<FJoinWait>> Joins = std::move(PendingJoins);
	PendingJoins.Reset();
	for (const std::shared_ptr<FJoinWait>& Wait : Joins)
	{
		Wait->Complete(false);
	}
	Super::Cancel();
}

void USessionJoiningSequence::NotifySequenceFinished()
{
	// Keeps the failure event from being dispatched again when a finished sequence is notified
	// once more.
	if (IsFinished())
	{
		return;
	}
	if (HasErrors())
	{
		const FTaggedOnlineError& Last = Errors.Last();
		UE::OnlineIntegration::DispatchFailureEvent(CommonSessionSubsystem ? CommonSessionSubsystem->GetGameInstance() : nullptr, Last.ErrorTag, Last.OnlineError);
	}
	Super::NotifySequenceFinished();
}
