#pragma once

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "LocalUserInfoPrivate.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestFixture.h"
#include "OnlineSessionBackendLink.h"
#include "SessionInformationPrivate.h"
#include "SessionMemberInformation.h"

// Records the user subsystem's session-feature telemetry.
class USessionTelemetryRecorder : public UObject
{
	DECLARE_UCLASS(USessionTelemetryRecorder, UObject)
public:
	void HandleTelemetry(EOnlineSessionFeatureType FeatureType) { Values.Add(FeatureType); }
	TArray<EOnlineSessionFeatureType> Values;
};

// Game processes whose backends are named after their providers (the first is the platform
// backend), each with a first local user signed in on every backend, and game sessions hosted and
// joined through the in-memory services. The helpers work in the current process; Enter switches.
class FSessionInformationTest : public FOnlineIntegrationTest
{
protected:
	struct FPlayer
	{
		FGameProcess* Process = nullptr;
		ULocalUserInfoPrivate* User = nullptr;
		FString AccountName;
	};

	FPlayer StartPlayer(const FString& ProcessName, const FString& AccountName, std::initializer_list<const char*> Providers = {"Epic"})
	{
		FString Config("[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n");
		for (const char* Provider : Providers)
		{
			if (!Cloud.HasProvider(FName(Provider)))
			{
				Cloud.AddProvider(FName(Provider));
			}
			Config += FString::Printf("+BackendIds=%sBackend\n", Provider);
		}
		for (const char* Provider : Providers)
		{
			Config += FString::Printf("[%sBackend OnlineBackend]\nServiceProviderName=%s\n", Provider, Provider);
		}
		FPlayer Player;
		Player.Process = &StartProcess(Config, FString(), ProcessName);
		Player.AccountName = AccountName;
		FCommonUserInitializeParams Params;
		Params.PlatformUser = FPlatformUserId::CreateFromInternalId(0);
		Player.User = Cast<ULocalUserInfoPrivate>(Users()->TryToInitializeUser(Params));
		for (const char* Provider : Providers)
		{
			Login(Provider, AccountName);
		}
		return Player;
	}

	void Enter(const FPlayer& Player)
	{
		Scope.reset();
		Scope = std::make_unique<FProcessScope>(Player.Process->GetContext());
	}

	UGameInstance* Game() const { return GEngine->GetGameInstance(); }
	UCommonUserSubsystem* Users() const { return Game()->GetSubsystem<UCommonUserSubsystem>(); }
	UCommonSessionSubsystem* Sessions() const { return Game()->GetSubsystem<UCommonSessionSubsystem>(); }
	UOnlineIntegrationState* State() const { return Game()->GetSubsystem<UOnlineIntegrationSubsystem>()->GetOnlineIntegrationState(); }
	UOnlineIntegrationBackend* Backend(const char* Provider) const { return State()->GetBackendByProvider(FName(Provider)); }
	UE::Online::ISessionsPtr SessionsOf(const char* Provider) const { return Backend(Provider)->GetServices()->GetSessionsInterface(); }
	UE::Online::FAccountId AccountId(const FString& AccountName, const char* Provider = "Epic") const { return Cloud.GetAccountId(FName(Provider), AccountName); }

	// Signs the current process's platform user in with an accept-anything credential.
	void Login(const char* Provider, const FString& AccountName)
	{
		using namespace UE::Online;
		Cloud.AddAccount(FName(Provider), AccountName).Credential(LoginCredentialsType::Developer, AccountName);
		FAuthLogin::Params Params;
		Params.PlatformUserId = FPlatformUserId::CreateFromInternalId(0);
		Params.CredentialsType = LoginCredentialsType::Developer;
		Params.CredentialsId = AccountName;
		TOnlineAsyncOpHandle<FAuthLogin> Handle = Backend(Provider)->GetServices()->GetAuthInterface()->Login(std::move(Params));
		Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 10);
		Simulation.RunFrames(2);
	}

	template <typename OpType>
	bool RunUntilComplete(const UE::Online::TOnlineAsyncOpHandle<OpType>& Handle)
	{
		Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 30);
		const UE::Online::TOnlineResult<OpType>* Result = Handle.TryGetResult();
		return Result && Result->IsOk();
	}

	// The player hosts "GameSession" on the provider; its id in the player's process.
	UE::Online::FOnlineSessionId HostSession(const FPlayer& Host, UE::Online::FCustomSessionSettingsMap Settings = {}, uint32 MaxConnections = 8, const char* Provider = "Epic")
	{
		using namespace UE::Online;
		Enter(Host);
		FCreateSession::Params Params;
		Params.LocalAccountId = AccountId(Host.AccountName, Provider);
		Params.SessionName = NAME_GameSession;
		Params.SchemaName = FName("GameSession");
		Params.NumMaxConnections = MaxConnections;
		Params.CustomSettings = std::move(Settings);
		EXPECT_TRUE(RunUntilComplete(SessionsOf(Provider)->CreateSession(std::move(Params))));
		const TOnlineResult<FGetSessionByName> Named = SessionsOf(Provider)->GetSessionByName(FGetSessionByName::Params{NAME_GameSession});
		return Named.IsOk() ? Named.GetOkValue().Session->GetSessionId() : FOnlineSessionId();
	}

	// The player joins the session hosted with HostSessionId (an id of the host's process).
	UE::Online::FOnlineSessionId JoinSession(const FPlayer& Member, const FPlayer& Host, const UE::Online::FOnlineSessionId& HostSessionId, const char* Provider = "Epic")
	{
		using namespace UE::Online;
		Enter(Host);
		const uint64 Key = Cloud.GetSessionKey(HostSessionId);
		Enter(Member);
		const FOnlineSessionId Id = Cloud.GetSessionId(FName(Provider), Key);
		EXPECT_TRUE(RunUntilComplete(SessionsOf(Provider)->JoinSession(FJoinSession::Params{AccountId(Member.AccountName, Provider), NAME_GameSession, Id, false})));
		return Id;
	}

	// The session information as resolving builds it: a link for the id, adopted as the main
	// session with the services' session object, held as the player's game session.
	USessionInformationPrivate* AdoptSession(const FPlayer& Player, const UE::Online::FOnlineSessionId& SessionId, const char* Provider = "Epic")
	{
		using namespace UE::Online;
		Enter(Player);
		USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(Sessions());
		Player.User->SetGameSession(Information);
		const TOnlineResult<FGetSessionById> Found = SessionsOf(Provider)->GetSessionById(FGetSessionById::Params{SessionId});
		EXPECT_TRUE(Found.IsOk());
		if (Found.IsOk())
		{
			Information->AddSessionBackend(Sessions()->CreateSessionBackendLink(SessionId), true, Found.GetOkValue().Session);
		}
		return Information;
	}

	static FUniqueNetIdRepl ToUniqueNetId(const UE::Online::FAccountId& Id)
	{
		return FUniqueNetIdRepl(static_cast<uint8>(Id.GetOnlineServicesType()), UE::Online::FOnlineIdRegistryRegistry::Get().ToReplicationData(Id));
	}

	// A player state of a remote player (no local controller) carrying the account's id, in the
	// current world; Id of another kind when bOtherKind.
	APlayerState* SpawnRemotePlayerState(const FString& AccountName, const char* Provider = "Epic")
	{
		APlayerState* PlayerState = Game()->GetWorld()->SpawnActor<APlayerState>();
		PlayerState->SetUniqueId(ToUniqueNetId(AccountId(AccountName, Provider)));
		return PlayerState;
	}

	USessionTelemetryRecorder* RecordTelemetry()
	{
		USessionTelemetryRecorder* Recorder = NewObject<USessionTelemetryRecorder>(Users());
		Recorder->AddToRoot();
		Users()->mOnOnlineTelemetryUpdated.AddUFunction(Recorder, FName("HandleTelemetry"));
		return Recorder;
	}

	void RunSeconds(float Seconds) { Simulation.RunFrames(static_cast<int32>(Seconds * 30.0f + 0.5f)); }
};
