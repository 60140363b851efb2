#pragma once

#include "GameFramework/OnlineReplStructs.h"
#include "OnlineIntegrationTestSupport/SessionTest.h"
#include "OnlineIntegrationTypes.h"

#include <functional>

class APlayerState;
class UCommonSessionSubsystem;
class UCommonUserSubsystem;
class USessionInformationPrivate;

// Records the user subsystem's session-feature telemetry.
class USessionTelemetryRecorder : public UObject
{
	DECLARE_UCLASS(USessionTelemetryRecorder, UObject)
public:
	// Bound by name to the subsystem's telemetry event.
	void Listen(UCommonUserSubsystem* Users);
	void HandleTelemetry(EOnlineSessionFeatureType FeatureType)
	{
		Values.Add(FeatureType);
		if (OnTelemetry)
		{
			OnTelemetry(FeatureType);
		}
	}
	TArray<EOnlineSessionFeatureType> Values;
	// Also run on each event, when set.
	std::function<void(EOnlineSessionFeatureType)> OnTelemetry;
};

// The session information of a game session on the in-memory services: players whose process
// builds its own information of the session and sees the other processes' changes only through
// the services' session updates. Every helper enters the process it works in; raw pointers it
// returns belong to that process.
class FSessionInformationTest : public FSessionTest
{
protected:
	struct FPlayer
	{
		FTestProcess* Process = nullptr;
		ULocalUserInfoPrivate* User = nullptr;
		// Accounts are "<Name>-<provider>".
		FString Name;
	};

	// The host (or the next client) with one backend per provider, the first the platform
	// backend, its first player signed in on each.
	FPlayer StartPlayer(bool bHost, const char* Name, std::initializer_list<const char*> Providers = {"Epic"});
	// The player's account on the provider, as the entered process knows it.
	UE::Online::FAccountId AccountOf(const FPlayer& Player, FName Provider = "Epic") const;

	// The player hosts the game session; its id in the player's process.
	UE::Online::FOnlineSessionId HostSession(const FPlayer& Host, UE::Online::FCustomSessionSettingsMap Settings = {}, uint32 MaxConnections = 8, FName Provider = "Epic");
	// The member joins the host's session; its id in the member's process.
	UE::Online::FOnlineSessionId JoinSession(const FPlayer& Member, const FPlayer& Host, const UE::Online::FOnlineSessionId& HostSessionId, FName Provider = "Epic");
	// The session information as resolving builds it: a link for the id, adopted as the main
	// session with the services' session object; the player's game session holds it.
	USessionInformationPrivate* AdoptSession(const FPlayer& Player, const UE::Online::FOnlineSessionId& SessionId, FName Provider = "Epic");
	// The host changes its game session's settings through the services; true when they took them.
	bool UpdateSettings(const FPlayer& Host, UE::Online::FSessionSettingsUpdate Mutations, FName Provider = "Epic");

	UCommonSessionSubsystem* Sessions(const FPlayer& Player) const;
	UOnlineIntegrationBackend* BackendOf(const FPlayer& Player, FName Provider = "Epic") const;
	UE::Online::ISessionsPtr SessionsOf(const FPlayer& Player, FName Provider = "Epic") const;

	// A player state of a remote player (no controller) in the process's current world, carrying
	// the id of the provider's account of that name.
	APlayerState* SpawnRemotePlayerState(const FPlayer& InProcessOf, const FString& AccountName, FName Provider = "Epic");
	// The id a player state carries for an account of the entered process.
	static FUniqueNetIdRepl ToUniqueNetId(const UE::Online::FAccountId& AccountId);
	// Records the process's session-feature telemetry; the process keeps the recorder.
	USessionTelemetryRecorder* RecordTelemetry(const FPlayer& Player);

	void RunSeconds(float Seconds);
};
