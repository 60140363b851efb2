#pragma once

#include "GameplayTagContainer.h"
#include "GenericPlatform/PlatformUserId.h"
#include "Online/Auth.h"
#include "Online/OnlineResult.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationTypes.h"

class FConditionalLoop;
class FControlFlow;
class FControlFlowNode;
class ULocalUserInfo;
class UOnlineIntegrationBackend;
class UOnlineUserBackendLink;
enum class EConditionalLoopResult : uint8;

// Signs one platform user in to the backends that its configured steps name, one step after
// another, as the named control flow "Authentication Sequence". Made by the user subsystem
// (CreateAuthenticationSequence), whose queue starts it; the object's name is the sequence name and
// selects the configuration section "<SequenceName> OnlineAuthenticationSequence" of the engine
// configuration, which lists AuthenticationSteps.
//
// Each step marks its backend link "UserInfo.IsPendingLoginStateChange" while its login types run.
// While the link is logged in every login type but "Logout" is skipped; otherwise each type is
// tried as a login (an "ExternalAuth" login first asks another backend for a token). Login errors
// other than "Auth.AlreadyLoggedIn" are collected (GetErrors) and dispatched as failure events
// unless errors are suppressed. The login's outcome reaches the local user through the services'
// login-status event; a login the services already hold is handed over at once.
class UOnlineAuthenticationSequence : public UOnlineAsyncOperation
{
	DECLARE_UCLASS(UOnlineAuthenticationSequence, UOnlineAsyncOperation)
public:
	// "<ObjectName> OnlineAuthenticationSequence".
	void OverridePerObjectConfigSection(FString& SectionName) override;
	bool HasErrors() const override { return !Errors.IsEmpty(); }
	TArray<UE::Online::FOnlineError> GetErrors() const override { return Errors; }
	// Stops the flow (a call in flight then changes nothing and dispatches nothing), clears the
	// local user's pending sequence and notifies the finish once.
	void Cancel() override;

	void SetPlatformUserId(FPlatformUserId InPlatformUserId) { PlatformUserId = InPlatformUserId; }
	// Runs the flow; called by the user subsystem's queue. OnFinished runs when the sequence
	// finishes, inside this call when nothing has to wait (no platform user, or every online call
	// answered at once). Starting again resets the flow; the delegate of the earlier start is
	// dropped, so each start is told of its finish once.
	void Start(FOnOnlineAsyncOperationFinishedDelegate&& OnFinished);

	// The tag of the failure event for a login error: the inner error's tag when it yields a
	// valid one, "Online.NoError" for a cancelled login, else the registered tag
	// "Online.Error.LoginFailure.<error id>"; the empty tag when no such tag is registered.
	static FGameplayTag GetLoginFailureTagForError(const UE::Online::FOnlineError& Error);

	FPlatformUserId GetPlatformUserId() const { return PlatformUserId; }
	// The local user being signed in; null before the sequence starts, when the user could not be
	// initialized, or once it is gone.
	ULocalUserInfo* GetLocalUser() const;
	const TArray<FOnlineBackendAuthenticationSettings>& GetAuthenticationSteps() const { return AuthenticationSteps; }
	// Index of the step under way (the number of steps once they are done).
	int32 GetStepIndex() const { return StepIndex; }
	int32 GetLoginTypeIndex() const { return LoginTypeIndex; }
	// The last login's result (or the login adopted from the services); unset before the first.
	const TOptional<UE::Online::TOnlineResult<UE::Online::FAuthLogin>>& GetLoginResult() const { return LoginResult; }
	// True while a token is held for the "ExternalAuth" login about to be sent.
	bool HasExternalAuthToken() const { return ExternalAuthTokenResult.IsSet(); }
	const TSharedPtr<FControlFlow>& GetAuthenticationFlow() const { return AuthenticationFlow; }
	// Between Start and the finish (or a cancel).
	bool IsRunning() const { return bRunning; }

protected:
	// Flow steps, in the order the flow meets them.
	void InitializeLocalUser();
	EConditionalLoopResult ProcessAuthenticationStep(TSharedRef<FConditionalLoop> Loop);
	void SetPendingLoginStateChange(UOnlineIntegrationBackend* Backend, bool bSet);
	void ResetLoginTypeIndex();
	EConditionalLoopResult ProcessLoginType(TSharedRef<FConditionalLoop> Loop);
	void QueryExternalAuthToken(TSharedRef<FControlFlowNode> Node, FString Payload, FName TokenProvider);
	void Login(TSharedRef<FControlFlowNode> Node, FName LoginType, FName Provider);
	void Logout(TSharedRef<FControlFlowNode> Node, FName Provider, bool bForgetAuth);
	void NextLoginType();
	void NextAuthenticationStep();
	void FinishSequence();

private:
	// The local user's link for the provider; null without a live local user.
	UOnlineUserBackendLink* FindLink(FName Provider) const;
	void DispatchFailure(const FGameplayTag& Tag, const UE::Online::FOnlineError& Error) const;

	TArray<FOnlineBackendAuthenticationSettings> AuthenticationSteps;
	TArray<UE::Online::FOnlineError> Errors;
	TSharedPtr<FControlFlow> AuthenticationFlow;
	TWeakObjectPtr<ULocalUserInfo> LocalUser;
	FPlatformUserId PlatformUserId;
	int32 StepIndex = 0;
	int32 LoginTypeIndex = 0;
	// The token of the last successful token query, held only until the login that uses it is
	// sent: it is a secret and must not outlive that use.
	TOptional<UE::Online::TOnlineResult<UE::Online::FAuthQueryExternalAuthToken>> ExternalAuthTokenResult;
	TOptional<UE::Online::TOnlineResult<UE::Online::FAuthLogin>> LoginResult;
	// The finished delegate of the latest Start.
	FDelegateHandle StartFinishedHandle;
	bool bRunning = false;
};
