#pragma once

#include "CommonSessionCreationSettings.h"
#include "GameplayEvent.h"
#include "OnlineIntegrationTestSupport/SessionTest.h"

#include <memory>

class USessionCreationSequence;

// A host process hosting game sessions through the session subsystem's creation sequence, with
// the gameplay events it dispatches and the finishes of its sequences recorded.
class FSessionCreationTest : public FSessionTest
{
public:
	// Settings of the host hosting the definition on the map "/Game/Maps/Arena".
	static FCommonSessionCreationSettings MakeSettings(USessionDefinition* Definition, ULocalUserInfo* Host);

protected:
	// One gameplay event as the game sees it: its tag and its payload as text ("<none>" for an
	// empty payload).
	struct FRecordedEvent
	{
		FString Tag;
		FString Payload;
		friend bool operator==(const FRecordedEvent& A, const FRecordedEvent& B) { return A.Tag == B.Tag && A.Payload == B.Payload; }
		friend void PrintTo(const FRecordedEvent& Event, std::ostream* Out) { *Out << *Event.Tag << " [" << *Event.Payload << "]"; }
	};

	// Starts the host with those backends and records its gameplay events from now on; leaves
	// it entered.
	FTestProcess& StartRecordingHost(const FBackendConfig& Backends);

	// A creation sequence of the entered host, given the settings and kept alive; every finish of
	// it is counted (Finishes). Null when the subsystem refused.
	USessionCreationSequence* CreateSequence(const FCommonSessionCreationSettings& Settings);

	// The custom setting of the session the host process knows as its game session on the
	// provider, as text; empty when there is no such session or setting.
	FString GameSessionSetting(FName Provider, const char* Key) const;
	// The number of game sessions the services hold for the provider.
	int32 NumSessions(FName Provider) const;

	TArray<FRecordedEvent> Events;
	// Shared with the sequences' finish delegates, which may still fire while the processes shut
	// down after this fixture is gone.
	std::shared_ptr<int32> FinishCounter = std::make_shared<int32>(0);
	int32& Finishes = *FinishCounter;
};
