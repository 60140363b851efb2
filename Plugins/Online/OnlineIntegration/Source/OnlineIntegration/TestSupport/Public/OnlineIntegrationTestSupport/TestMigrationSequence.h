#pragma once

#include "Engine/Engine.h"
#include "SessionMigrationSequence.h"

class FControlFlow;

// A small session migration sequence for tests of the base: it installs its own net-driver
// definitions and server-travels its game instance's world to TravelURL, or, with DestroyOn set,
// runs a flow of one destroy-session step for that user and backend and finishes after it.
class UTestMigrationSequence : public USessionMigrationSequence
{
	DECLARE_UCLASS(UTestMigrationSequence, USessionMigrationSequence)
public:
	// False, changing nothing, while it runs; a refused start (bRefuseStart) finishes the
	// sequence at once, so that the pending slot opens again.
	bool Start() override;
	// Counts every finish (NumFinished).
	void NotifySequenceFinished() override;
	void OnTravelFinished(UWorld* World) override;
	void OnTravelFailure() override;

	void SetSessionSubsystem(UCommonSessionSubsystem* Subsystem) { SetSubsystems(Subsystem); }

	FString TravelURL = "/Game/Maps/Arena";
	TArray<FNetDriverDefinition> InstalledNetDrivers;
	bool bRefuseStart = false;
	TObjectPtr<ULocalUserInfo> DestroyUser;
	TObjectPtr<UOnlineIntegrationBackend> DestroyOn;

	bool bRunning = false;
	int32 NumTravelFinished = 0;
	int32 NumTravelFailures = 0;
	int32 NumFinished = 0;
	bool bFlowCompleted = false;

private:
	TSharedPtr<FControlFlow> Flow;
};
