/*
 * Signs one platform user in to, or out of, a configured list of online backends, one step at a
 * time. Start builds a control flow that obtains the local user, loops over AuthenticationSteps
 * and, within a step, over its login types, and ends in FinishSequence. StepIndex and
 * LoginTypeIndex keep the position between passes; ExternalAuthTokenResult carries a token from
 * its query to the login queued right after it. Online calls hold the flow until their callback
 * continues it. A failed call does not stop the run: login errors collect in Errors, and
 * bSuppressErrors silences the failure events.
 */
#include "OnlineAuthenticationSequence.h"

#include "CommonUserSubsystem.h"
#include "ControlFlowStatics.h"
#include "Engine/GameInstance.h"
#include "GameplayTagContainerViewModel.h"
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"
#include "LocalUserInfoPrivate.h"
#include "Online/OnlineServices.h"
#include "OnlineAuthenticationTags.h"
#include "OnlineFailureEvents.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineUserBackendLinkPrivate.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(UOnlineAuthenticationSequence, ONLINEINTEGRATION_PACKAGE, CLASS_Config | CLASS_PerObjectConfig)
{
	Builder.Config("Engine");
	Builder.Property("AuthenticationSteps", &UOnlineAuthenticationSequence::AuthenticationSteps, CPF_Config);
}

namespace
{
	const FString AuthenticationFlowName("Authentication Sequence");
	const FName LogoutLoginType("Logout");

	// Gives null when the backend is not valid, has no services or offers no auth interface; Link
	// itself must not be null. Callers treat null as work to skip and continue the flow.
	IAuthPtr GetAuthInterface(const UOnlineUserBackendLink* Link)
	{
		const UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
		const TSharedPtr<IOnlineServices>& Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
		return Services ? Services->GetAuthInterface() : nullptr;
	}

	void ClearPendingSequence(ULocalUserInfo* User, const UOnlineAuthenticationSequence* Sequence)
	{
		ULocalUserInfoPrivate* UserPrivate = Cast<ULocalUserInfoPrivate>(User);
		// Only this sequence's own mark is removed: if another sequence has since become the
		// user's pending one, it stays.
		if (IsValid(UserPrivate) && UserPrivate->GetPendingAuthenticationSequence() == Sequence)
		{
			UserPrivate->SetPendingAuthenticationSequence(nullptr);
		}
	}
}

void UOnlineAuthenticationSequence::OverridePerObjectConfigSection(FString& SectionName)
{
	// The object's name picks its settings, so a sequence named "Default" loads its steps from the
	// [Default OnlineAuthenticationSequence] section of the Engine config.
	SectionName = FString::Printf("%s OnlineAuthenticationSequence", *GetName());
}

ULocalUserInfo* UOnlineAuthenticationSequence::GetLocalUser() const
{
	return LocalUser.Get();
}

void UOnlineAuthenticationSequence::Start(FOnOnlineAsyncOperationFinishedDelegate&& OnFinished)
{
	// One finish notification per start: a restarted sequence would otherwise tell its earlier
	// starter again, who no longer waits for it.
	if (StartFinishedHandle.IsValid())
	{
		OnOperationFinished.Remove(StartFinishedHandle);
	}
	// Bound before anything can end the run, so that even the early exits below reach the starter,
	// in their case before Start returns.
	StartFinishedHandle = AddOperationFinishedDelegate(std::move(OnFinished));
	bRunning = true;

	if (PlatformUserId == PLATFORMUSERID_NONE)
	{
		FinishSequence();
		return;
	}

	// A restart begins again at the first step. LoginTypeIndex needs no reset here, because each
	// step resets it before reading it.
	StepIndex = 0;
	AuthenticationFlow = FControlFlowStatics::Find(this, AuthenticationFlowName);
	if (AuthenticationFlow)
	{
		AuthenticationFlow->Reset();
	}
	else
	{
		AuthenticationFlow = FControlFlowStatics::Create(this, AuthenticationFlowName);
	}
	if (!AuthenticationFlow)
	{
		FinishSequence();
		return;
	}
	// A sequence destroyed while a step waits on an online call would otherwise never finish: its
	// flow stops without it, and whoever waits for it (the queue) would wait for good. The flow
	// tells its cancel handler, which must not be bound to this object, since it is gone by then.
	AuthenticationFlow->OnFlowCancel().BindLambda([WeakThis = TWeakObjectPtr<ThisClass>(this)]
	{
		// A sequence under destruction may already be marked as garbage; a plain Get would return
		// null for it and the waiting starter would not be told.
		ThisClass* This = WeakThis.Get(/*bEvenIfGarbage*/ true);
		if (This && This->bRunning)
		{
			This->FinishSequence();
		}
	});
	AuthenticationFlow->QueueFunction(FString(), this, &ThisClass::InitializeLocalUser)
		.QueueConditionalLoop(FString(), this, &ThisClass::ProcessAuthenticationStep)
		.QueueFunction(FString(), this, &ThisClass::FinishSequence);
	AuthenticationFlow->ExecuteFlow();
}

void UOnlineAuthenticationSequence::Cancel()
{
	if (!bRunning)
	{
		// Finished already: a second finish would reach the queue for a sequence it has let go.
		if (!bIsFinished)
		{
			// Not running and not finished means there is no run to stop; the base class still
			// marks the operation finished and tells its listeners.
			Super::Cancel();
		}
		return;
	}
	// Must precede CancelFlow: the flow's cancel handler finishes a sequence that still counts as
	// running, and the notification below would then be the second one.
	bRunning = false;
	if (AuthenticationFlow)
	{
		AuthenticationFlow->CancelFlow();
	}
	ExternalAuthTokenResult.Reset();
	ClearPendingSequence(LocalUser.Get(), this);
	NotifySequenceFinished();
}

void UOnlineAuthenticationSequence::InitializeLocalUser()
{
	const FText InitializingText = NSLOCTEXT("OnlineIntegration", "UserInitialization", "Initializing local user.");
	if (!GetStatusText().EqualTo(InitializingText))
	{
		UpdateStatusText(InitializingText);
	}

	UGameInstance* GameInstance = GetTypedOuter<UGameInstance>();
	UCommonUserSubsystem* UserSubsystem = GameInstance ? GameInstance->GetSubsystem<UCommonUserSubsystem>() : nullptr;
	if (!UserSubsystem)
	{
		// Drops a user left from an earlier run, so that FindLink finds nothing and the steps are
		// skipped.
		LocalUser.Reset();
		return;
	}
	FCommonUserInitializeParams Params;
	Params.LocalPlayerIndex = IPlatformInputDeviceMapper::Get().GetUserIndexForPlatformUser(PlatformUserId);
	Params.ControllerId = -1;
	Params.PrimaryInputDevice = INPUTDEVICEID_NONE;
	Params.PlatformUser = PlatformUserId;
	Params.bCanCreateNewLocalPlayer = true;
	Params.bCanUseGuestLogin = false;
	// A refusal (a fifth local player, say) leaves the sequence without a user: every step then
	// finds no link and is skipped, and the sequence still finishes.
	LocalUser = UserSubsystem->TryToInitializeUser(Params);
	if (ULocalUserInfoPrivate* UserPrivate = Cast<ULocalUserInfoPrivate>(LocalUser.Get()))
	{
		UserPrivate->SetPendingAuthenticationSequence(this);
	}
}

// Queues the work of one pass and says whether to run it. With two steps of which the first has no
// link, the first pass queues just NextAuthenticationStep and StepIndex becomes 1; the second does
// the full login work and makes it 2; the third call finds 2 out of range and ends the loop.
EConditionalLoopResult UOnlineAuthenticationSequence::ProcessAuthenticationStep(TSharedRef<FConditionalLoop> Loop)
{
	if (!AuthenticationSteps.IsValidIndex(StepIndex))
	{
		return EConditionalLoopResult::LoopFinished;
	}
	const FOnlineBackendAuthenticationSettings& Step = AuthenticationSteps[StepIndex];
	FControlFlow& Pass = Loop->CheckConditionFirst();
	if (const UOnlineUserBackendLink* Link = FindLink(Step.ServiceProvider))
	{
		UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
		Pass.QueueFunction(FString(), this, &ThisClass::SetPendingLoginStateChange, Backend, true)
			.QueueFunction(FString(), this, &ThisClass::ResetLoginTypeIndex)
			.QueueConditionalLoop(FString(), this, &ThisClass::ProcessLoginType)
			.QueueFunction(FString(), this, &ThisClass::SetPendingLoginStateChange, Backend, false);
	}
	// Queued with or without a link: if a skipped step did not advance the index, the loop would
	// stay on it forever.
	Pass.QueueFunction(FString(), this, &ThisClass::NextAuthenticationStep);
	return EConditionalLoopResult::RunLoop;
}

void UOnlineAuthenticationSequence::SetPendingLoginStateChange(UOnlineIntegrationBackend* Backend, bool bSet)
{
	ULocalUserInfo* User = LocalUser.Get();
	UOnlineUserBackendLinkPrivate* Link = IsValid(User) ? Cast<UOnlineUserBackendLinkPrivate>(User->GetUserBackend(Backend)) : nullptr;
	UGameplayTagContainerViewModel* LinkTags = IsValid(Link) ? Link->GetMutableTagContainer() : nullptr;
	if (IsValid(LinkTags))
	{
		LinkTags->SetTag(FLocalUserInfoTags::IsPendingLoginStateChange, bSet);
	}
}

void UOnlineAuthenticationSequence::ResetLoginTypeIndex()
{
	LoginTypeIndex = 0;
}

// Handles one login type per pass. For a step listing "Logout" and then another type, a logged-in
// user is first logged out; the second pass reads the status again and tries the other type if it
// is no longer LoggedIn. While the user is logged in, types other than "Logout" are passed over
// without an online call.
EConditionalLoopResult UOnlineAuthenticationSequence::ProcessLoginType(TSharedRef<FConditionalLoop> Loop)
{
	if (!AuthenticationSteps.IsValidIndex(StepIndex))
	{
		return EConditionalLoopResult::LoopFinished;
	}
	const FOnlineBackendAuthenticationSettings& Step = AuthenticationSteps[StepIndex];
	const UOnlineUserBackendLink* Link = FindLink(Step.ServiceProvider);
	if (!Link || !Step.LoginTypes.IsValidIndex(LoginTypeIndex))
	{
		return EConditionalLoopResult::LoopFinished;
	}
	const FName LoginType = Step.LoginTypes[LoginTypeIndex];
	FControlFlow& Pass = Loop->CheckConditionFirst();
	// The status is read when this type's turn comes, so a login earlier in the step counts.
	if (LocalUser->GetLoginStatusForBackend(Link->GetOnlineBackend()) == ECommonUserLoginStatus::LoggedIn)
	{
		if (LoginType == LogoutLoginType)
		{
			Pass.QueueWait(FString(), this, &ThisClass::Logout, Step.ServiceProvider, Step.bForgetAuth);
		}
	}
	else
	{
		// The token query is queued ahead of Login so that its answer is stored by the time Login
		// takes it. Without a link for the token provider, the login goes out with no token.
		if (LoginType == LoginCredentialsType::ExternalAuth && FindLink(Step.ExternalAuthTokenServiceProvider))
		{
			Pass.QueueWait(FString(), this, &ThisClass::QueryExternalAuthToken, Step.ExternalAuthTokenPayload, Step.ExternalAuthTokenServiceProvider);
		}
		Pass.QueueWait(FString(), this, &ThisClass::Login, LoginType, Step.ServiceProvider);
	}
	Pass.QueueFunction(FString(), this, &ThisClass::NextLoginType);
	return EConditionalLoopResult::RunLoop;
}

// QueueWait holds the flow at this node until ContinueFlow is called, so every path here, as in
// Login and Logout, has to reach that call or the sequence stalls.
void UOnlineAuthenticationSequence::QueryExternalAuthToken(TSharedRef<FControlFlowNode> Node, FString Payload, FName TokenProvider)
{
	// Whatever this query answers, a token from an earlier one must not ride along with the login
	// that follows.
	ExternalAuthTokenResult.Reset();

	const UOnlineUserBackendLink* Link = FindLink(TokenProvider);
	const IAuthPtr Auth = Link ? GetAuthInterface(Link) : nullptr;
	if (!Auth)
	{
		Node->ContinueFlow();
		return;
	}
	FAuthQueryExternalAuthToken::Params Params;
	Params.LocalAccountId = Link->GetAccountId();
	if (!Params.LocalAccountId.IsValid())
	{
		// The login that signed this backend in has completed, but its login-status event (which
		// records the account on the link) may still be on its way: ask the services.
		const TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> Existing = Auth->GetLocalOnlineUserByPlatformUserId({LocalUser->GetPlatformUserId()});
		if (Existing.IsOk())
		{
			Params.LocalAccountId = Existing.GetOkValue().AccountInfo->AccountId;
		}
	}
	Params.Method = EExternalAuthTokenMethod::Primary;
	Params.Payload = std::move(Payload);
	Auth->QueryExternalAuthToken(std::move(Params)).OnComplete(
		[WeakThis = TWeakObjectPtr<ThisClass>(this), Node](const TOnlineResult<FAuthQueryExternalAuthToken>& Result)
	{
		ThisClass* This = WeakThis.Get();
		// A step that is no longer in progress belongs to a cancelled or restarted run.
		if (This && Node->IsInProgress())
		{
			if (Result.IsOk())
			{
				This->ExternalAuthTokenResult.Emplace(Result);
			}
			else if (!This->bSuppressErrors)
			{
				// A failed query does not end the step: no token is stored, and the login that
				// follows is sent without one. The error is not added to Errors either.
				This->DispatchFailure(FOnlineAuthenticationTags::ExternalAuthFailure, Result.GetErrorValue());
			}
		}
		Node->ContinueFlow();
	});
}

void UOnlineAuthenticationSequence::Login(TSharedRef<FControlFlowNode> Node, FName LoginType, FName Provider)
{
	// The token is sent with this login or not at all; it leaves the sequence here.
	TOptional<TOnlineResult<FAuthQueryExternalAuthToken>> TokenResult = std::move(ExternalAuthTokenResult);
	// Moving out of an optional can leave it set with an emptied value, so it is cleared
	// explicitly.
	ExternalAuthTokenResult.Reset();

	const UOnlineUserBackendLink* Link = FindLink(Provider);
	if (!Link)
	{
		Node->ContinueFlow();
		return;
	}
	FAuthLogin::Params Params;
	Params.PlatformUserId = LocalUser->GetPlatformUserId();
	Params.CredentialsType = LoginType;
	if (LoginType == LoginCredentialsType::ExternalAuth && TokenResult.IsSet() && TokenResult->IsOk())
	{
		Params.CredentialsToken = FCredentialsToken(std::move(TokenResult->GetOkValue().ExternalAuthToken));
	}
	TokenResult.Reset();

	const IAuthPtr Auth = GetAuthInterface(Link);
	if (!Auth)
	{
		Node->ContinueFlow();
		return;
	}

	// A platform user the services already hold is handed to the local user as it is.
	TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> Existing = Auth->GetLocalOnlineUserByPlatformUserId({Params.PlatformUserId});
	if (Existing.IsOk())
	{
		const TSharedRef<FAccountInfo> AccountInfo = Existing.GetOkValue().AccountInfo;
		// No login call is made on this path, so the success result is built by hand and the user
		// is told of the status directly.
		LoginResult.Emplace(FAuthLogin::Result{AccountInfo});
		if (ULocalUserInfoPrivate* UserPrivate = Cast<ULocalUserInfoPrivate>(LocalUser.Get()))
		{
			UserPrivate->OnLoginStatusChanged(AccountInfo, Link->GetOnlineBackend());
		}
		Node->ContinueFlow();
		return;
	}

	Auth->Login(std::move(Params)).OnComplete([WeakThis = TWeakObjectPtr<ThisClass>(this), Node](const TOnlineResult<FAuthLogin>& Result)
	{
		ThisClass* This = WeakThis.Get();
		if (This && Node->IsInProgress())
		{
			This->LoginResult.Emplace(Result);
			const FOnlineError* Error = Result.TryGetErrorValue();
			// The link's status changes through the login-status event, not here.
			if (Error && !(Error->GetErrorId() == FString("Auth.AlreadyLoggedIn")))
			{
				// An outermost Auth.AlreadyLoggedIn is not treated as a failure. Other errors are
				// recorded even when bSuppressErrors is set or no tag matches; those two
				// conditions only hold back the event.
				This->Errors.Add(*Error);
				const FGameplayTag Tag = GetLoginFailureTagForError(*Error);
				if (Tag.IsValid() && !This->bSuppressErrors)
				{
					This->DispatchFailure(Tag, *Error);
				}
			}
		}
		Node->ContinueFlow();
	});
}

void UOnlineAuthenticationSequence::Logout(TSharedRef<FControlFlowNode> Node, FName Provider, bool bForgetAuth)
{
	const UOnlineUserBackendLink* Link = FindLink(Provider);
	const IAuthPtr Auth = Link ? GetAuthInterface(Link) : nullptr;
	if (!Auth)
	{
		Node->ContinueFlow();
		return;
	}
	FAuthLogout::Params Params;
	Params.LocalAccountId = Link->GetAccountId();
	Params.bDestroyAuth = bForgetAuth;
	Auth->Logout(std::move(Params)).OnComplete([WeakThis = TWeakObjectPtr<ThisClass>(this), Node](const TOnlineResult<FAuthLogout>& Result)
	{
		ThisClass* This = WeakThis.Get();
		if (This && Node->IsInProgress() && Result.IsError() && !This->bSuppressErrors)
		{
			This->DispatchFailure(FOnlineAuthenticationTags::LogoutFailure, Result.GetErrorValue());
		}
		Node->ContinueFlow();
	});
}

void UOnlineAuthenticationSequence::NextLoginType()
{
	++LoginTypeIndex;
}

void UOnlineAuthenticationSequence::NextAuthenticationStep()
{
	++StepIndex;
}

void UOnlineAuthenticationSequence::FinishSequence()
{
	bRunning = false;
	ExternalAuthTokenResult.Reset();
	UGameInstance* GameInstance = GetTypedOuter<UGameInstance>();
	const UCommonUserSubsystem* UserSubsystem = GameInstance ? GameInstance->GetSubsystem<UCommonUserSubsystem>() : nullptr;
	if (UserSubsystem)
	{
		// The user is also looked up by platform user, since LocalUser may be unset or refer to
		// another object. If both are the same user, the second call finds the mark gone and does
		// nothing.
		ClearPendingSequence(UserSubsystem->GetUserInfoForPlatformUser(PlatformUserId), this);
	}
	ClearPendingSequence(LocalUser.Get(), this);
	NotifySequenceFinished();
}

// Searches from the innermost error outwards and returns the first valid tag. An outer error with
// the id "Common.Unknown" around an inner "Common.Timeout" gives
// "Online.Error.LoginFailure.Common.Timeout". If no level matches, the tag is invalid and Login
// dispatches nothing.
FGameplayTag UOnlineAuthenticationSequence::GetLoginFailureTagForError(const FOnlineError& Error)
{
	if (const FOnlineError* Inner = Error.GetInner())
	{
		const FGameplayTag InnerTag = GetLoginFailureTagForError(*Inner);
		if (InnerTag.IsValid())
		{
			return InnerTag;
		}
	}
	// A cancelled login gets a valid tag, so an event still goes out for it, but outside the
	// "Online.Error" branch.
	if (Error == Errors::Cancelled())
	{
		return FOnlineAuthenticationTags::NoError;
	}
	const FString TagName = FString::Printf("%s.%s", FOnlineAuthenticationTags::LoginFailure.GetTag().GetTagName().GetPlainNameString(), *Error.GetErrorId());
	return FGameplayTag::RequestGameplayTag(FName(TagName), false);
}

// Null covers a missing user and a missing or invalid link alike; callers skip their work on it.
UOnlineUserBackendLink* UOnlineAuthenticationSequence::FindLink(FName Provider) const
{
	const ULocalUserInfo* User = LocalUser.Get();
	UOnlineUserBackendLink* Link = IsValid(User) ? User->GetUserBackendByProvider(Provider) : nullptr;
	return IsValid(Link) ? Link : nullptr;
}

void UOnlineAuthenticationSequence::DispatchFailure(const FGameplayTag& Tag, const FOnlineError& Error) const
{
	// Without a live local user there is no game instance to tell.
	const ULocalUserInfo* User = LocalUser.Get();
	const UCommonUserSubsystem* UserSubsystem = IsValid(User) ? User->GetSubsystem() : nullptr;
	if (UserSubsystem)
	{
		UE::OnlineIntegration::DispatchFailureEvent(UserSubsystem->GetGameInstance(), Tag, Error);
	}
}
