#pragma once

#include "Engine/TimerHandle.h"
#include "GameplayTagContainer.h"
#include "Online/OnlineError.h"
#include "Online/OnlineResult.h"
#include "Online/Sessions.h"
#include "SessionJoinParams.h"
#include "SessionMigrationSequence.h"

#include <memory>

class FControlFlow;
class FControlFlowNode;
class ULocalUserInfo;
class UOnlineIntegrationBackend;
template <typename T> class TPromise;

// One failure of a join: the failure event's tag and the online call's error.
struct FTaggedOnlineError
{
	FGameplayTag ErrorTag;
	UE::Online::FOnlineError OnlineError;
};

// Takes a local player into a game session found or resolved beforehand, or to a plain address,
// as the control flow "JoinSession": leaves the player's old game session on every backend, joins
// the session on every backend of it where the player has a link, resolves where the game server
// listens and client-travels there. Failures are collected; the last one is dispatched as a
// failure event when the sequence finishes.
//
// Made by UCommonSessionSubsystem::CreateSessionJoiningSequence; started by
// UCommonSessionStatics::JoinSession or the platform-invite flow.
class USessionJoiningSequence : public USessionMigrationSequence
{
	DECLARE_UCLASS(USessionJoiningSequence, USessionMigrationSequence)
public:
	// Called once by the session subsystem right after creating the sequence.
	void SetJoinParams(const FSessionJoinParams& InJoinParams, UCommonSessionSubsystem* InCommonSessionSubsystem);

	// False without a valid player, local user or session subsystem, without a valid session
	// whose session backend is known and without a raw address; a refused sequence reports
	// nothing but finishes, so that the next sequence can be made. False, changing nothing, once
	// started or finished. Otherwise starts the flow and returns true.
	bool Start() override;
	bool HasErrors() const override { return !Errors.IsEmpty(); }
	// Dispatches the last recorded failure, then finishes as the base does. Once only.
	void NotifySequenceFinished() override;
	// Stops the flow, clears the timeout, then ends the sequence as the base does.
	void Cancel() override;

	const FSessionJoinParams& GetJoinParams() const { return JoinParams; }
	ULocalUserInfo* GetLocalUserInfo() const { return LocalUserInfo.Get(); }
	UOnlineIntegrationBackend* GetSessionBackend() const { return SessionBackend.Get(); }
	const TArray<FTaggedOnlineError>& GetTaggedErrors() const { return Errors; }
	float GetSessionJoiningTimeout() const { return SessionJoiningTimeout; }
	void SetSessionJoiningTimeout(float Seconds) { SessionJoiningTimeout = Seconds; }
	// The URL of the travel the sequence asked for; empty before.
	const FString& GetTravelURL() const { return TravelURL; }

protected:
	void CleanupSessions(TSharedRef<FControlFlowNode> Node);
	void JoinOnlineSessions(TSharedRef<FControlFlowNode> Node);
	void ConnectToGame();
	void OnSessionJoiningTimeout();
	struct FJoinWait;
	struct FJoinedSession
	{
		TWeakObjectPtr<UOnlineIntegrationBackend> Backend;
		UE::Online::FOnlineSessionId SessionId;
	};
	void HandleJoinSessionComplete(const UE::Online::TOnlineResult<UE::Online::FJoinSession>& Result, std::shared_ptr<FJoinWait> Wait, const FJoinedSession& Joined);
	// The player did not get into the game: leaves it again on every backend it joined.
	void OnTravelFailure() override;

	FSessionJoinParams JoinParams;
	TObjectPtr<ULocalUserInfo> LocalUserInfo;
	TObjectPtr<UOnlineIntegrationBackend> SessionBackend;
	TArray<FTaggedOnlineError> Errors;
	TSharedPtr<FControlFlow> SessionJoiningFlow;
	// Seconds allowed for leaving and joining; not positive means no timeout. Game configuration.
	float SessionJoiningTimeout = -1.0f;
	FTimerHandle SessionJoiningTimerHandle;

private:
	void FailConnection(const UE::Online::FOnlineError& Error);
	void ClearTimeout();
	// Leaves the session on every backend this sequence joined it on, and lets go of it as the
	// user's game session, so that a player who never travels is not left a member.
	void LeaveJoinedSessions();
	void LeaveJoinedSession(const FJoinedSession& Joined) const;

	FString TravelURL;
	// The joins under way: a sequence that ends first answers them itself, so that no waiter is
	// left with a promise that nobody keeps.
	TArray<std::shared_ptr<FJoinWait>> PendingJoins;
	// The sessions whose join succeeded.
	TArray<FJoinedSession> JoinedSessions;
	bool bStarted = false;
};
