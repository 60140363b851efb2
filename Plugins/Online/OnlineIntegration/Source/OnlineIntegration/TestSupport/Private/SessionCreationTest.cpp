/*
 * Supports tests of session creation by recording what it reports. StartRecordingHost enters a new
 * host and appends its gameplay events to Events, while CreateSequence makes a creation sequence
 * on the host and counts its completions in Finishes. The remaining helpers read the outcome, from
 * the host's own session or from the cloud. A host must be running before CreateSequence or
 * GameSessionSetting is called.
 */
#include "OnlineIntegrationTestSupport/SessionCreationTest.h"

#include "ChimewellSubsystem.h"
#include "CommonSessionSubsystem.h"
#include "LocalUserInfo.h"
#include "SessionDefinition.h"
#include "OnlineIntegrationBackend.h"
#include "SessionCreationSequence.h"

using namespace UE::Online;

FTestProcess& FSessionCreationTest::StartRecordingHost(const FBackendConfig& Backends)
{
	FTestProcess& HostProcess = StartHost(Backends);
	HostProcess.Enter();
	HostProcess.GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([this](const FGameplayEvent& Event)
	{
		const bool bText = Event.Payload.GetType() == EVariantTypes::String;
		Events.Add({Event.GameplayTag.ToString(), bText ? Event.Payload.GetValue<FString>() : FString("<none>")});
	}));
	return HostProcess;
}

FCommonSessionCreationSettings FSessionCreationTest::MakeSettings(USessionDefinition* Definition, ULocalUserInfo* Host)
{
	FCommonSessionCreationSettings Settings;
	Settings.SessionDefinition = Definition;
	Settings.Host = Host;
	Settings.MapID = FTopLevelAssetPath(FString("/Game/Maps/Arena.Arena"));
	return Settings;
}

USessionCreationSequence* FSessionCreationTest::CreateSequence(const FCommonSessionCreationSettings& Settings)
{
	USessionCreationSequence* Sequence = Host().GetSubsystem<UCommonSessionSubsystem>()->CreateSessionCreationSequence(Settings);
	if (Sequence)
	{
		// The host process holds the sequence until ReleaseKept, so the test can inspect it after
		// it has finished.
		Host().Keep(Sequence);
		// Every sequence made here adds to the same counter, so a test with two sequences sees
		// their total.
		Sequence->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([this](UOnlineAsyncOperation*) { ++Finishes; }));
	}
	return Sequence;
}

FString FSessionCreationTest::GameSessionSetting(FName Provider, const char* Key) const
{
	const ISessionsPtr Sessions = Host().Backend(Provider)->GetServices()->GetSessionsInterface();
	const TOnlineResult<FGetSessionByName> Found = Sessions->GetSessionByName({NAME_GameSession});
	if (Found.IsError())
	{
		return FString();
	}
	const FCustomSessionSetting* Setting = Found.GetOkValue().Session->GetSessionSettings().CustomSettings.Find(FName(Key));
	// A missing setting and one of another type both give an empty string, the same as when there
	// is no game session.
	return Setting && Setting->Data.GetType() == ESchemaAttributeType::String ? Setting->Data.GetString() : FString();
}

int32 FSessionCreationTest::NumSessions(FName Provider) const
{
	return Cloud.GetSessions(Provider).Num();
}
