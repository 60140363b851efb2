#pragma once

#include "GameFramework/GameUserSettings.h"
#include "OnlineIntegrationTestSupport/SessionCreationTest.h"
#include "OnlineIntegrationTypes.h"

class APlayerController;
class UCommonSessionSubsystem;
class UCommonUserEventRecorder;
class ULocalUserInfoPrivate;
class USessionJoiningSequence;
class USessionTelemetryRecorder;

// A game's user settings with its crossplay switch in the player's hands.
class UTestCrossPlayUserSettings : public UGameUserSettings
{
	DECLARE_UCLASS(UTestCrossPlayUserSettings, UGameUserSettings)
public:
	bool IsCrossPlayEnabled() const override
	{
		++TimesAsked;
		return bCrossPlayEnabled;
	}
	bool bCrossPlayEnabled = true;
	mutable int32 TimesAsked = 0;
};

// Platform join requests between processes: a listen host hosting, through the creation sequence,
// a session whose definition carries the crossplay attributes, and a client whose platform UI
// asks to join it. The client's join-failure events and session telemetry are recorded.
class FJoinRequestTest : public FSessionCreationTest
{
protected:
	// The host ("host-<provider>" account) hosts a listen session on the provider, of a
	// definition whose custom settings are "Session.CustomAttribute.AllowedCrossPlay" (none when
	// unset) and "Session.CustomAttribute.OriginLocalPlatformName" (none when empty). Answers the
	// cloud's key of the session; empty (with a test failure) when hosting failed. Leaves the host
	// entered.
	TArray<uint64> HostInvitableSession(const char* Provider, TOptional<bool> AllowedCrossPlay, const FString& OriginPlatform);
	// The host changes both attributes of its game session on the provider (unset or empty:
	// removed), through the services; true once the services took the change.
	bool SetHostAttributes(FName Provider, TOptional<bool> AllowedCrossPlay, const FString& OriginPlatform);

	// The next client process with a backend per provider (the first its platform backend), its
	// first player signed in to each ("<Name>-<provider>"), recorded, and entered. The command
	// line is set before the player signs in.
	ULocalUserInfoPrivate* StartInvitedClient(std::initializer_list<const char*> Providers, const FString& CommandLine = FString(), const char* Name = "client");
	// The client's platform UI asks, for its account on the provider, to join the session of that
	// key; the request arrives in the client's next frame.
	void RaiseInvite(FName Provider, uint64 SessionKey);
	// The client's privilege answer on the provider from now on.
	void SetClientPrivilege(FName Provider, UE::Online::EUserPrivileges Privilege, UE::Online::EPrivilegeResults Result);
	// Gives the client a user-settings object with that crossplay switch; kept by the client.
	UTestCrossPlayUserSettings* GiveClientUserSettings(bool bCrossPlayEnabled);

	UCommonSessionSubsystem* ClientSessions() const;
	APlayerController* ClientPlayer() const;
	// The client's pending session sequence as a joining sequence; null when there is none.
	USessionJoiningSequence* ClientJoining() const;
	// Cancels the client's pending joining sequence, if any, and runs a frame.
	void CancelClientJoin();
	// Members of the session of that key on the provider.
	int32 Members(FName Provider, uint64 SessionKey) const;

	// The client's account name on the provider.
	FString ClientAccount(FName Provider) const;

	FTestProcess* Client = nullptr;
	FString ClientName;
	ULocalUserInfoPrivate* ClientUser = nullptr;
	UCommonUserEventRecorder* ClientEvents = nullptr;
	USessionTelemetryRecorder* ClientTelemetry = nullptr;
};
