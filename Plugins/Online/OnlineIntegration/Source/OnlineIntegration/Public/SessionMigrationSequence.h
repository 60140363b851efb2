#pragma once

#include "Engine/EngineBaseTypes.h"
#include "OnlineAsyncOperation.h"

class FControlFlowNode;
class UCommonSessionSubsystem;
class ULocalUserInfo;
class UOnlineIntegrationBackend;
class UOnlineIntegrationSubsystem;
class USessionInformation;
class UWorld;

DECLARE_MULTICAST_DELEGATE_OneParam(FOnSessionSetupComplete, USessionInformation*);

// Base of the session creation and joining sequences, which move a player into a game session
// and travel there. The session subsystem makes them (CreateSessionMigrationSequence) and holds the
// one under way as the state's pending session migration until it finishes. A sequence ends once
// the new map has loaded in its own world (OnTravelFinished) or the travel failed there
// (OnTravelFailure), or earlier through its own flow or Cancel.
class USessionMigrationSequence : public UOnlineAsyncOperation
{
	DECLARE_UCLASS(USessionMigrationSequence, UOnlineAsyncOperation)
public:
	// Removes the travel bindings, then finishes the operation. Nothing once it has finished.
	void Cancel() override;

	// False here: the subclasses start their flows.
	virtual bool Start() { return false; }
	virtual bool IsHostingSession() const { return false; }
	// The new map has loaded in the sequence's world: the engine's net-driver definitions go
	// back to the defaults, undoing what the sequence installed before travelling.
	virtual void OnTravelFinished(UWorld* World);
	// Does nothing: what the sequence did before travelling stays.
	virtual void OnTravelFailure() {}

	FDelegateHandle AddOnSessionSetupCompleteDelegate(FOnSessionSetupComplete::FDelegate&& Delegate);
	// Tells the listeners which session information the sequence set up (null for none).
	void NotifySessionSetupComplete(USessionInformation* SessionInformation) const;

	// Follows the engine's travel events; the sequences call it right before they travel.
	void BindTravelDelegates();
	void TravelLocalSessionFailure(UWorld* World, ETravelFailure::Type FailureType, const FString& ErrorString);
	void HandlePostLoadMap(UWorld* World);
	bool IsBoundToTravel() const { return TravelFailureHandle.IsValid() || PostLoadMapHandle.IsValid(); }

	// A waiting step of a flow: leaves the user's game session on the backend, then continues the
	// flow whatever the result.
	void DestroySession(TSharedRef<FControlFlowNode> Node, ULocalUserInfo* User, UOnlineIntegrationBackend* Backend);

	UCommonSessionSubsystem* GetCommonSessionSubsystem() const { return CommonSessionSubsystem.Get(); }
	UOnlineIntegrationSubsystem* GetOnlineIntegrationSubsystem() const { return OnlineIntegrationSubsystem.Get(); }

protected:
	// The subclasses call this when they are given their parameters: the session subsystem and
	// its game instance's online integration subsystem.
	void SetSubsystems(UCommonSessionSubsystem* InCommonSessionSubsystem);
	// The world of the game instance that owns the sequence (through its outer, the session
	// subsystem); null once that is gone.
	UWorld* GetOwningWorld() const;

	TObjectPtr<UCommonSessionSubsystem> CommonSessionSubsystem;
	TObjectPtr<UOnlineIntegrationSubsystem> OnlineIntegrationSubsystem;
	FOnSessionSetupComplete OnSessionSetupComplete;
	FDelegateHandle TravelFailureHandle;
	FDelegateHandle PostLoadMapHandle;

private:
	void UnbindTravelDelegates();
};
