/*
 * Base of a control-flow sequence that changes the game's session and ends with a map travel.
 * SetSubsystems supplies the subsystems its steps work with. Once BindTravelDelegates has run, the
 * first map load or travel failure in the owning world unbinds both delegates, runs the matching
 * hook and reports the sequence finished. DestroySession is a flow step that leaves a backend's
 * session and lets the flow go on whatever the result.
 */
#include "SessionMigrationSequence.h"

#include "CommonSessionSubsystem.h"
#include "ControlFlowNode.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "UObject/UObjectGlobals.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(USessionMigrationSequence, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract | CLASS_Hidden)
{
	Builder.Property("CommonSessionSubsystem", &USessionMigrationSequence::CommonSessionSubsystem, CPF_None);
	Builder.Property("OnlineIntegrationSubsystem", &USessionMigrationSequence::OnlineIntegrationSubsystem, CPF_None);
}

void USessionMigrationSequence::SetSubsystems(UCommonSessionSubsystem* InCommonSessionSubsystem)
{
	CommonSessionSubsystem = InCommonSessionSubsystem;
	OnlineIntegrationSubsystem = InCommonSessionSubsystem ? UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(InCommonSessionSubsystem->GetGameInstance()) : nullptr;
}

// Found through the outer chain and not through the subsystem given to SetSubsystems, so the
// sequence must be created inside a session subsystem. Without one this is null, and both travel
// handlers ignore their events.
UWorld* USessionMigrationSequence::GetOwningWorld() const
{
	const UCommonSessionSubsystem* Sessions = GetTypedOuter<UCommonSessionSubsystem>();
	const UGameInstance* GameInstance = IsValid(Sessions) ? Sessions->GetGameInstance() : nullptr;
	return GameInstance ? GameInstance->GetWorld() : nullptr;
}

void USessionMigrationSequence::Cancel()
{
	if (IsFinished())
	{
		// A finished sequence may no longer be the pending one; finishing again would tell its
		// listeners a second time.
		return;
	}
	// Taken off before the base class ends the flow, so that a travel still under way cannot
	// finish the cancelled sequence again.
	UnbindTravelDelegates();
	Super::Cancel();
}

void USessionMigrationSequence::OnTravelFinished(UWorld* /*World*/)
{
	UEngine* Engine = GEngine;
	const UOnlineIntegrationSubsystem* Integration = OnlineIntegrationSubsystem.Get();
	if (!Engine || !IsValid(Integration))
	{
		return;
	}
	// Undoes what a session definition's ConfigureNetDriverBeforeTravel put in place, so that
	// later travels start from the default drivers.
	Engine->NetDriverDefinitions = Integration->GetDefaultNetDriverDefinitions();
}

FDelegateHandle USessionMigrationSequence::AddOnSessionSetupCompleteDelegate(FOnSessionSetupComplete::FDelegate&& Delegate)
{
	return OnSessionSetupComplete.Add(std::move(Delegate));
}

void USessionMigrationSequence::NotifySessionSetupComplete(USessionInformation* SessionInformation) const
{
	OnSessionSetupComplete.Broadcast(SessionInformation);
}

void USessionMigrationSequence::BindTravelDelegates()
{
	// Binding twice would finish the sequence twice on one travel.
	UnbindTravelDelegates();
	if (UEngine* Engine = GEngine)
	{
		TravelFailureHandle = Engine->OnTravelFailure().AddUObject(this, &USessionMigrationSequence::TravelLocalSessionFailure);
	}
	PostLoadMapHandle = FCoreUObjectDelegates::PostLoadMapWithWorld->AddUObject(this, &USessionMigrationSequence::HandlePostLoadMap);
}

// Each handle is reset once its delegate is removed, so a repeated call does nothing.
void USessionMigrationSequence::UnbindTravelDelegates()
{
	if (TravelFailureHandle.IsValid())
	{
		if (UEngine* Engine = GEngine)
		{
			Engine->OnTravelFailure().Remove(TravelFailureHandle);
		}
		TravelFailureHandle.Reset();
	}
	if (PostLoadMapHandle.IsValid())
	{
		FCoreUObjectDelegates::PostLoadMapWithWorld->Remove(PostLoadMapHandle);
		PostLoadMapHandle.Reset();
	}
}

void USessionMigrationSequence::HandlePostLoadMap(UWorld* World)
{
	if (!World || World != GetOwningWorld())
	{
		return;
	}
	// Unbound before the hook and the notification, so that nothing they set off can reach this
	// handler again.
	UnbindTravelDelegates();
	OnTravelFinished(World);
	NotifySequenceFinished();
}

void USessionMigrationSequence::TravelLocalSessionFailure(UWorld* World, ETravelFailure::Type /*FailureType*/, const FString& /*ErrorString*/)
{
	// The session subsystem reports the failure itself.
	if (!World || World != GetOwningWorld())
	{
		return;
	}
	UnbindTravelDelegates();
	OnTravelFailure();
	NotifySequenceFinished();
}

void USessionMigrationSequence::DestroySession(TSharedRef<FControlFlowNode> Node, ULocalUserInfo* User, UOnlineIntegrationBackend* Backend)
{
	const TSharedPtr<IOnlineServices> Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
	UE_LOG(LogCommonSession, Log, "Cleaning up %s session", Services ? LexToString(Services->GetServicesProvider()) : LexToString(EOnlineServices::None));
	UCommonSessionSubsystem* Sessions = CommonSessionSubsystem.Get();
	// Without the subsystem there is no session to leave, but the node must still continue or the
	// flow would wait here for good.
	if (!IsValid(Sessions))
	{
		Node->ContinueFlow();
		return;
	}
	// A failed leave does not stop the flow.
	Sessions->DestroySession(User, NAME_GameSession, Backend).Then([Node](auto&&) { Node->ContinueFlow(); });
}
