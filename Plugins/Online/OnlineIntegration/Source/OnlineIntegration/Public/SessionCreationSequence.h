#pragma once

#include "CommonSessionCreationSettings.h"
#include "Engine/TimerHandle.h"
#include "Online/OnlineResult.h"
#include "Online/Sessions.h"
#include "SessionCreationInteractionHandler.h"
#include "SessionMigrationSequence.h"
#include "UObject/ScriptInterface.h"

class FConditionalLoop;
class FControlFlow;
class FControlFlowBranch;
class FControlFlowNode;
class UGameInstance;
class UOnlineIntegrationBackend;
class UOnlineIntegrationState;
enum class EConditionalLoopResult : uint8;

// Hosts a game session, as the control flow "Host Session": leaves the host's old game session
// on every backend, creates the main session on the definition's hosting backend and a mirror
// session on each of that backend's mirror backends the host is logged in to, writes into every
// created session where the others are, makes a new session information the host's game session
// and server-travels to the map. It finishes once the new map has loaded (handing the game mode's
// session actor to the session information), when the travel fails, when the main session is
// missing at the start of the game (no travel), on its timeout or on Cancel.
//
// Made by UCommonSessionSubsystem::CreateSessionCreationSequence and started by the game. A step
// that fails dispatches its failure event and the flow goes on; only a missing main session on an
// online hosting backend stops the travel.
class USessionCreationSequence : public USessionMigrationSequence
{
	DECLARE_UCLASS(USessionCreationSequence, USessionMigrationSequence)
public:
	// Called once by the session subsystem right after creating the sequence, which is its outer.
	void SetSessionCreationSettings(const FCommonSessionCreationSettings& InSettings);

	// Refuses (false, nothing changes) without a session subsystem and once the sequence has been
	// started or has finished: a sequence runs its flow once. Refuses and finishes the sequence
	// when the host cannot host on the hosting backend (CanCreateSession). Otherwise starts the
	// flow and returns true; the flow may have run to its end inside the call.
	bool Start() override;
	bool IsHostingSession() const override { return true; }
	// Stops the flow, so no further session is created and no travel starts, clears the timeout,
	// then ends the sequence as the base does. Online calls already made still complete; their
	// sessions are recorded but nothing follows.
	void Cancel() override;
	// The base's restore, then the game mode's session actor goes to the host's game session.
	void OnTravelFinished(UWorld* World) override;

	// True when the hosting backend can host: there is no hosting backend (the session is hosted
	// without an online session), or it is connected and the host is logged in there. Otherwise
	// dispatches the refusal event with the payload "Offline" and returns false.
	bool CanCreateSession();

	const FCommonSessionCreationSettings& GetSessionCreationSettings() const { return SessionCreationSettings; }
	UOnlineIntegrationBackend* GetSessionBackend() const { return SessionBackend.Get(); }
	// The sessions this sequence created, by the provider name of their backend.
	const TMap<FName, TSharedRef<const UE::Online::ISession>>& GetCreatedSessions() const { return CreatedSessions; }
	float GetSessionCreationTimeout() const { return SessionCreationTimeout; }
	void SetSessionCreationTimeout(float Seconds) { SessionCreationTimeout = Seconds; }
	bool IsTimeoutPending() const;
	const TSharedPtr<FControlFlow>& GetSessionCreationFlow() const { return SessionCreationFlow; }

protected:
	int32 DefineCreationBranch(TSharedRef<FControlFlowBranch> Branch);
	EConditionalLoopResult CleanupSessions(TSharedRef<FConditionalLoop> Loop);
	void CreateMainSession(TSharedRef<FControlFlowNode> Node);
	void HandleCreateMainSessionComplete(const UE::Online::TOnlineResult<UE::Online::FCreateSession>& Result, TSharedRef<FControlFlowNode> Node);
	EConditionalLoopResult CreateMirrorSessions(TSharedRef<FConditionalLoop> Loop);
	void CreateMirrorSession(TSharedRef<FControlFlowNode> Node, UOnlineIntegrationBackend* Backend);
	void HandleCreateMirrorSessionComplete(const UE::Online::TOnlineResult<UE::Online::FCreateSession>& Result, TSharedRef<FControlFlowNode> Node,
		UOnlineIntegrationBackend* Backend);
	EConditionalLoopResult StoreSessionMetadata(TSharedRef<FConditionalLoop> Loop);
	void StoreSessionMetadataForBackend(TSharedRef<FControlFlowNode> Node, UOnlineIntegrationBackend* Backend);
	void HandleStoreSessionMetadataComplete(const UE::Online::TOnlineResult<UE::Online::FUpdateSessionSettings>& Result, TSharedRef<FControlFlowNode> Node);
	void StartGame();
	void OnSessionCreationTimeout();

	FCommonSessionCreationSettings SessionCreationSettings;
	// Declared for the game; never set or used here.
	TScriptInterface<USessionCreationInteractionHandler> InteractionHandler;
	TObjectPtr<UOnlineIntegrationBackend> SessionBackend;
	TObjectPtr<UOnlineIntegrationState> OnlineIntegrationState;
	TSharedPtr<FControlFlow> SessionCreationFlow;
	TMap<FName, TSharedRef<const UE::Online::ISession>> CreatedSessions;
	// Never reset: a sequence runs its flow once.
	int32 CleanupIndex = 0;
	int32 MirrorIndex = 0;
	int32 MetadataIndex = 0;
	// Seconds until the game is started; not positive means no timeout. Game configuration.
	float SessionCreationTimeout = -1.0f;
	FTimerHandle SessionCreationTimerHandle;

private:
	// The created session on the backend, recorded under its provider name when the services
	// know it by the game session's name.
	void RecordCreatedSession(UOnlineIntegrationBackend* Backend);
	UGameInstance* GetOwningGameInstance() const;
	void ClearTimeout();

	bool bStarted = false;
};
