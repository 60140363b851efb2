/*
 * Sets up players in separate processes, lets them host and join sessions, and exposes the
 * resulting session information to a test. StartPlayer starts and signs in a process, and the
 * FPlayer it returns is what the other helpers take. HostSession gives the id that JoinSession
 * needs, and AdoptSession then wraps a session in a USessionInformationPrivate for the player.
 * Many helpers enter the player's process as a side effect, so the current process is the one last
 * used.
 */
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "LocalUserInfoPrivate.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineSessionBackendLink.h"
#include "SessionInformationPrivate.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(USessionTelemetryRecorder, "/Script/OnlineIntegrationTestSupport", CLASS_None)
{
	// AddUFunction in Listen binds by name, so this registered name must stay the same as the one
	// used there.
	Builder.Function("HandleTelemetry", &USessionTelemetryRecorder::HandleTelemetry);
}

void USessionTelemetryRecorder::Listen(UCommonUserSubsystem* Users)
{
	Users->mOnOnlineTelemetryUpdated.AddUFunction(this, FName("HandleTelemetry"));
}

FSessionInformationTest::FPlayer FSessionInformationTest::StartPlayer(bool bHost, const char* Name, std::initializer_list<const char*> Providers)
{
	FPlayer Player;
	Player.Process = bHost ? &StartHost(FBackendConfig::ForProviders(Providers)) : &StartClient(FBackendConfig::ForProviders(Providers));
	// The process must be started first, because signing in binds the accounts to its name and
	// runs in it.
	Player.User = SignInPlayer(*Player.Process, Name, Providers);
	Player.Name = Name;
	return Player;
}

FAccountId FSessionInformationTest::AccountOf(const FPlayer& Player, FName Provider) const
{
	// Must match the account names that SignInPlayer makes: player "Ann" on "Epic" is "Ann-Epic".
	return AccountId(Provider, FString::Printf("%s-%s", *Player.Name, Provider.GetPlainNameString()));
}

UCommonSessionSubsystem* FSessionInformationTest::Sessions(const FPlayer& Player) const
{
	Player.Process->Enter();
	return Player.Process->GetSubsystem<UCommonSessionSubsystem>();
}

UOnlineIntegrationBackend* FSessionInformationTest::BackendOf(const FPlayer& Player, FName Provider) const
{
	Player.Process->Enter();
	return Player.Process->Backend(Provider);
}

ISessionsPtr FSessionInformationTest::SessionsOf(const FPlayer& Player, FName Provider) const
{
	const UOnlineIntegrationBackend* Backend = BackendOf(Player, Provider);
	// A backend that is absent or has no services gives a null interface; the callers here use the
	// result without testing it.
	return Backend && Backend->GetServices() ? Backend->GetServices()->GetSessionsInterface() : nullptr;
}

FOnlineSessionId FSessionInformationTest::HostSession(const FPlayer& Host, FCustomSessionSettingsMap Settings, uint32 MaxConnections, FName Provider)
{
	return HostGameSession(*Host.Process, Host.User, Provider, std::move(Settings), MaxConnections);
}

FOnlineSessionId FSessionInformationTest::JoinSession(const FPlayer& Member, const FPlayer& Host, const FOnlineSessionId& HostSessionId, FName Provider)
{
	if (!JoinGameSession(*Host.Process, HostSessionId, *Member.Process, Member.User, Provider))
	{
		// JoinGameSession has already recorded the test failure, so an invalid id is enough here.
		return FOnlineSessionId();
	}
	// The id is read back from the member's own session interface, so it is the one to use in the
	// member's process, not the host's.
	const TOnlineResult<FGetSessionByName> Named = SessionsOf(Member, Provider)->GetSessionByName(FGetSessionByName::Params{NAME_GameSession});
	return Named.IsOk() ? Named.GetOkValue().Session->GetSessionId() : FOnlineSessionId();
}

USessionInformationPrivate* FSessionInformationTest::AdoptSession(const FPlayer& Player, const FOnlineSessionId& SessionId, FName Provider)
{
	UCommonSessionSubsystem* Subsystem = Sessions(Player);
	USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(Subsystem);
	// The user gets the information before the session is looked up. If the lookup fails, the test
	// records a failure but the user and the caller still have an information object, with no
	// backend added to it.
	Player.User->SetGameSession(Information);
	const TOnlineResult<FGetSessionById> Found = SessionsOf(Player, Provider)->GetSessionById(FGetSessionById::Params{SessionId});
	EXPECT_TRUE(Found.IsOk()) << "no session to adopt";
	if (Found.IsOk())
	{
		Information->AddSessionBackend(Subsystem->CreateSessionBackendLink(SessionId), true, Found.GetOkValue().Session);
	}
	return Information;
}

bool FSessionInformationTest::UpdateSettings(const FPlayer& Host, FSessionSettingsUpdate Mutations, FName Provider)
{
	// SessionsOf also enters the host's process, so the update below is issued from there.
	const ISessionsPtr Interface = SessionsOf(Host, Provider);
	FUpdateSessionSettings::Params Params;
	Params.LocalAccountId = AccountOf(Host, Provider);
	Params.SessionName = NAME_GameSession;
	Params.Mutations = std::move(Mutations);
	const TOnlineAsyncOpHandle<FUpdateSessionSettings> Handle = Await(Interface->UpdateSessionSettings(std::move(Params)));
	Host.Process->Enter();
	const TOnlineResult<FUpdateSessionSettings>* Result = Handle.TryGetResult();
	// An update that never completed has no result and counts as failed, just like one that
	// returned an error.
	return Result && Result->IsOk();
}

FUniqueNetIdRepl FSessionInformationTest::ToUniqueNetId(const FAccountId& AccountId)
{
	// Packs the account id as a services type plus replication bytes, the form in which a player
	// state carries it.
	return FUniqueNetIdRepl(static_cast<uint8>(AccountId.GetOnlineServicesType()), FOnlineIdRegistryRegistry::Get().ToReplicationData(AccountId));
}

APlayerState* FSessionInformationTest::SpawnRemotePlayerState(const FPlayer& InProcessOf, const FString& AccountName, FName Provider)
{
	InProcessOf.Process->Enter();
	APlayerState* PlayerState = InProcessOf.Process->GetGameInstance()->GetWorld()->SpawnActor<APlayerState>();
	// Only the id is set: no client process needs to exist for this player, though the account
	// must be known to the cloud.
	PlayerState->SetUniqueId(ToUniqueNetId(AccountId(Provider, AccountName)));
	return PlayerState;
}

USessionTelemetryRecorder* FSessionInformationTest::RecordTelemetry(const FPlayer& Player)
{
	Player.Process->Enter();
	// Kept by the process, as the recorder has no other owner that a test could rely on to keep it
	// alive while it listens.
	USessionTelemetryRecorder* Recorder = Player.Process->Keep(NewObject<USessionTelemetryRecorder>(Player.Process->Users()));
	Recorder->Listen(Player.Process->Users());
	return Recorder;
}

void FSessionInformationTest::RunSeconds(float Seconds)
{
	// Adding 0.5 before the cast rounds to the nearest whole frame: a time worth 2.6 frames runs
	// 3, and one worth 2.4 runs 2.
	Simulation.RunFrames(static_cast<int32>(Seconds / FSimulation::DefaultFrameSeconds + 0.5f));
}
