/*
 * A migration sequence that a test can steer and observe. Start takes one of three paths: it
 * refuses, runs a control flow that destroys a session, or server-travels to TravelURL. The
 * overrides count each notification before passing it to the base class.
 */
#include "OnlineIntegrationTestSupport/TestMigrationSequence.h"

#include "CommonSessionSubsystem.h"
#include "ControlFlow.h"
#include "ControlFlowStatics.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"

IMPLEMENT_UCLASS(UTestMigrationSequence, "/Script/OnlineIntegrationTestSupport", CLASS_None)
{
	Builder.Property("DestroyUser", &UTestMigrationSequence::DestroyUser, CPF_None);
	Builder.Property("DestroyOn", &UTestMigrationSequence::DestroyOn, CPF_None);
}

bool UTestMigrationSequence::Start()
{
	// A second start, while running or after the finish, returns false without another finish
	// notification.
	if (bRunning || IsFinished())
	{
		return false;
	}
	if (bRefuseStart)
	{
		// A refusal still notifies, so listeners hear the finish before Start returns false.
		NotifySequenceFinished();
		return false;
	}
	// Set before the flow runs: if the flow completes inside ExecuteFlow, the finish notification
	// clears it and nothing sets it again.
	bRunning = true;
	if (DestroyOn)
	{
		Flow = FControlFlowStatics::Create(this, FString("Test Migration"));
		Flow->QueueWait(FString(), this, &USessionMigrationSequence::DestroySession, DestroyUser.Get(), DestroyOn.Get());
		Flow->OnFlowComplete().BindWeakLambda(this, [this]
		{
			bFlowCompleted = true;
			NotifySequenceFinished();
		});
		Flow->ExecuteFlow();
		return true;
	}
	if (!InstalledNetDrivers.IsEmpty())
	{
		GEngine->NetDriverDefinitions = InstalledNetDrivers;
	}
	// Bound before the travel begins, so that no outcome of it can be missed.
	BindTravelDelegates();
	UCommonSessionSubsystem* Sessions = GetCommonSessionSubsystem();
	UWorld* World = Sessions && Sessions->GetGameInstance() ? Sessions->GetGameInstance()->GetWorld() : nullptr;
	return World && World->ServerTravel(TravelURL, true);
}

void UTestMigrationSequence::NotifySequenceFinished()
{
	bRunning = false;
	++NumFinished;
	Super::NotifySequenceFinished();
}

void UTestMigrationSequence::OnTravelFinished(UWorld* World)
{
	++NumTravelFinished;
	Super::OnTravelFinished(World);
}

void UTestMigrationSequence::OnTravelFailure()
{
	++NumTravelFailures;
	Super::OnTravelFailure();
}
