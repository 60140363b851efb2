/*
 * Drives one simulated game process for a test: entering it, reaching its online objects, and
 * signing users in and out. SignIn and SignOut write a one-step authentication sequence as config
 * text, and RunSequence queues it and runs the simulation until it finishes. They then judge
 * success by the login status on the user's backend link. Code that touches the process's objects
 * must run with its context current, through Enter or a local scope. Objects made for a test are
 * held in Kept until ReleaseKept.
 */
#include "OnlineIntegrationTestSupport/TestProcess.h"

#include "CommonUserSubsystem.h"
#include "LocalUserInfoPrivate.h"
#include "Misc/ConfigCacheIni.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineUserBackendLinkPrivate.h"
#include "OnlineUserInfoPrivate.h"

// EnteredScope refers to the caller's pointer instead of owning one, so wrappers given the same
// slot replace each other's scope when entered.
FTestProcess::FTestProcess(FGameProcess& InProcess, FSimulation& InSimulation, std::unique_ptr<FProcessScope>& InEnteredScope)
	: Process(InProcess)
	, Simulation(InSimulation)
	, EnteredScope(InEnteredScope)
{
}

FTestProcess::~FTestProcess() = default;

FTestProcess& FTestProcess::Enter()
{
	// Scopes restore what was current when they began, so the old one ends before the new begins.
	EnteredScope.reset();
	EnteredScope = std::make_unique<FProcessScope>(GetContext());
	return *this;
}

UCommonUserSubsystem* FTestProcess::Users() const
{
	return GetSubsystem<UCommonUserSubsystem>();
}

UOnlineIntegrationSubsystem* FTestProcess::Integration() const
{
	return GetSubsystem<UOnlineIntegrationSubsystem>();
}

UOnlineIntegrationState* FTestProcess::State() const
{
	UOnlineIntegrationSubsystem* Subsystem = Integration();
	// Null passes up the chain: without a subsystem there is no state, and Backend then returns
	// null too.
	return Subsystem ? Subsystem->GetOnlineIntegrationState() : nullptr;
}

UOnlineIntegrationBackend* FTestProcess::Backend(FName Provider) const
{
	UOnlineIntegrationState* OnlineState = State();
	return OnlineState ? OnlineState->GetBackendByProvider(Provider) : nullptr;
}

void FTestProcess::ReleaseKept()
{
	// Kept objects are let go inside the process's context while it runs; once it has stopped,
	// they are dropped without entering it.
	if (Process.IsRunning())
	{
		FProcessScope InProcess(GetContext());
		Kept.Reset();
	}
	else
	{
		Kept.Reset();
	}
}

ULocalUserInfoPrivate* FTestProcess::InitializeUser(int32 LocalPlayerIndex, int32 PlatformUser)
{
	UCommonUserSubsystem* UserSubsystem = Users();
	if (!UserSubsystem)
	{
		return nullptr;
	}
	FCommonUserInitializeParams Params;
	Params.LocalPlayerIndex = LocalPlayerIndex;
	// A negative number leaves the platform user at the default of the parameters, so the
	// subsystem sees only the local player index.
	if (PlatformUser >= 0)
	{
		Params.PlatformUser = FPlatformUserId::CreateFromInternalId(PlatformUser);
	}
	Params.bCanCreateNewLocalPlayer = true;
	// The cast gives null when initialization returns no user, so callers need a single null test.
	return Cast<ULocalUserInfoPrivate>(UserSubsystem->TryToInitializeUser(Params));
}

ULocalUserInfoPrivate* FTestProcess::User(int32 PlatformUser) const
{
	return Cast<ULocalUserInfoPrivate>(Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(PlatformUser)));
}

ULocalUserInfoPrivate* FTestProcess::MakeDetachedLocalUser()
{
	// This user is built directly and not through the subsystem's initialization, so User() is not
	// the way to find it again. It gets one link for each backend in the state, which must
	// therefore exist already.
	ULocalUserInfoPrivate* User = Keep(NewObject<ULocalUserInfoPrivate>(Users()));
	for (UOnlineIntegrationBackend* EachBackend : State()->GetBackendList())
	{
		UOnlineUserBackendLinkPrivate* Link = NewObject<UOnlineUserBackendLinkPrivate>(User);
		Link->SetOnlineBackend(EachBackend);
		User->GetOnlineUserInfoPrivate()->AddBackendLink(Link);
	}
	return User;
}

UOnlineUserBackendLinkPrivate* FTestProcess::MakeLink(UOnlineIntegrationBackend* OnBackend, UObject* Outer)
{
	// Without an outer, the link is placed under the user subsystem.
	UOnlineUserBackendLinkPrivate* Link = Keep(NewObject<UOnlineUserBackendLinkPrivate>(Outer ? Outer : static_cast<UObject*>(Users())));
	Link->SetOnlineBackend(OnBackend);
	return Link;
}

bool FTestProcess::RunSequence(int32 PlatformUser, FName Provider, const FString& StepText, int32 MaxFrames)
{
	FProcessScope InProcess(GetContext());
	UCommonUserSubsystem* UserSubsystem = Users();
	if (!UserSubsystem)
	{
		return false;
	}
	// Each step gets a section of its own in the process's configuration, read when the sequence
	// is made.
	const FString SequenceName = FString::Printf("TestSignIn_%s_%u", *Provider.ToString(), GetTypeHash(StepText));
	// The section name comes from the provider and a hash of the step text, so different steps do
	// not share a section. The text must be loaded before the sequence is created by that name
	// below.
	GetConfig().LoadFromText(FString("Engine"),
		FString::Printf("[%s OnlineAuthenticationSequence]\n+AuthenticationSteps=%s\n", *SequenceName, *StepText), FString("TestSignIn"));
	// The strong pointer keeps the sequence alive across the simulated frames, during which
	// garbage collection could otherwise take it.
	TStrongObjectPtr<UOnlineAsyncOperation> Sequence(
		UserSubsystem->CreateAuthenticationSequence(FPlatformUserId::CreateFromInternalId(PlatformUser), FName(*SequenceName), false));
	if (!Sequence)
	{
		return false;
	}
	UserSubsystem->EnqueueAuthenticationSequence(Sequence.Get());
	// True means only that the sequence ended within MaxFrames, not that its step succeeded;
	// callers have to check the login state themselves.
	const bool bFinished = Simulation.RunUntil([&Sequence] { return !Sequence.IsValid() || Sequence->IsFinished(); }, MaxFrames);
	Sequence.Reset();
	return bFinished;
}

UE::Online::FAccountId FTestProcess::SignIn(int32 PlatformUser, FName Provider, FName LoginType, int32 MaxFrames)
{
	// For provider "Epic" and login type "AccountPortal" this gives
	// "(ServiceProvider=Epic,LoginTypes=(AccountPortal))".
	const FString Step = FString::Printf("(ServiceProvider=%s,LoginTypes=(%s))", *Provider.ToString(), *LoginType.ToString());
	if (!RunSequence(PlatformUser, Provider, Step, MaxFrames))
	{
		return UE::Online::FAccountId();
	}
	// RunSequence's own scope ended when it returned, so the process is entered again to read the
	// user.
	FProcessScope InProcess(GetContext());
	const ULocalUserInfo* LocalUser = User(PlatformUser);
	const UOnlineUserBackendLink* Link = LocalUser ? LocalUser->GetUserBackend(Backend(Provider)) : nullptr;
	// The account id counts only while the link is logged in; any other status gives an invalid
	// id, which is how callers detect failure.
	return Link && Link->GetLoginStatus() == ECommonUserLoginStatus::LoggedIn ? Link->GetAccountId() : UE::Online::FAccountId();
}

bool FTestProcess::SignOut(int32 PlatformUser, FName Provider, bool bForgetAuth, int32 MaxFrames)
{
	// Signing out is a sequence step too. With bForgetAuth on "Epic" the text is
	// "(ServiceProvider=Epic,LoginTypes=(Logout),bForgetAuth=true)".
	const FString Step = FString::Printf("(ServiceProvider=%s,LoginTypes=(Logout)%s)", *Provider.ToString(), bForgetAuth ? ",bForgetAuth=true" : "");
	if (!RunSequence(PlatformUser, Provider, Step, MaxFrames))
	{
		return false;
	}
	FProcessScope InProcess(GetContext());
	const ULocalUserInfo* LocalUser = User(PlatformUser);
	const UOnlineUserBackendLink* Link = LocalUser ? LocalUser->GetUserBackend(Backend(Provider)) : nullptr;
	// A missing user or link counts as failure, not as signed out.
	return Link && Link->GetLoginStatus() == ECommonUserLoginStatus::NotLoggedIn;
}
