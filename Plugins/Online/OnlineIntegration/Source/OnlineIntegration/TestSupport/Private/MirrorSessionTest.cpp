/*
 * Runs a listen host and real clients in one simulation, so that tests can watch how session
 * membership is coordinated between them. StartListenHost comes first, because the coordinator and
 * server component lookups read the stored host. Clients are then started, connected and
 * disconnected through ordinary travel, and each of these steps waits until the host's world shows
 * the change. The test controller carries the online integration component, and a config text
 * makes the test game mode the default so that this controller is used. The lookups compare the
 * host's view, the client's view and each provider's own session.
 */
#include "OnlineIntegrationTestSupport/MirrorSessionTest.h"

#include "CommonSessionSubsystem.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "LocalUserInfoPrivate.h"
#include "Online/Presence.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationControllerComponent.h"
#include "OnlineIntegrationStatePrivate.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "SessionInformationPrivate.h"
#include "SessionDefinition.h"
#include "UObject/AssetRegistry.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(AOnlineIntegrationTestPlayerController, "/Script/OnlineIntegrationTestSupport", CLASS_None)
{
}

AOnlineIntegrationTestPlayerController::AOnlineIntegrationTestPlayerController()
{
	// ComponentOf finds this component by class on both the server's and the client's copy of the
	// controller.
	CreateDefaultSubobject<UOnlineIntegrationControllerComponent>(FName("OnlineIntegration"));
}

IMPLEMENT_UCLASS(AOnlineIntegrationTestGameMode, "/Script/OnlineIntegrationTestSupport", CLASS_None)
{
}

AOnlineIntegrationTestGameMode::AOnlineIntegrationTestGameMode()
{
	PlayerControllerClass = AOnlineIntegrationTestPlayerController::StaticClass();
}

namespace
{
	// Goes into the host's config as the global default, so the map needs no game mode of its own
	// and the travel URL names none.
	FString GameModeConfig()
	{
		return FString("[/Script/EngineSettings.GameMapsSettings]\nGlobalDefaultGameMode=/Script/OnlineIntegrationTestSupport.OnlineIntegrationTestGameMode\n");
	}

	UOnlineIntegrationControllerComponent* ComponentOf(const APlayerController* Controller)
	{
		return Controller ? Cast<UOnlineIntegrationControllerComponent>(Controller->FindComponentByClass(UOnlineIntegrationControllerComponent::StaticClass())) : nullptr;
	}
}

// Must run in every process that takes part, since each has its own asset registry and state. The
// path is the same everywhere, for example /Game/Sessions/X.X for a definition named X.
void FMirrorSessionTest::LoadDefinition(FTestProcess& Process)
{
	USessionDefinition* Definition = MakeSessionDefinition(Process,
		{{"HostingBackend", "Epic"}, {"DefaultSettingsProfile", ProfileName}, {"SessionSettingsProfiles", "((Name=Open,DefaultJoinPolicy=Public,bConsoleInviteOnly=false))"}},
		DefinitionName);
	FProcessScope InProcess = Process.Scope();
	// An asset every process loads, so that it travels in remote calls by its path.
	FAssetRegistry::Get().RegisterAsset(FSoftObjectPath(FString::Printf("/Game/Sessions/%s.%s", DefinitionName, DefinitionName)), Definition);
	Cast<UOnlineIntegrationStatePrivate>(Process.State())->AddSessionDefinition(Definition);
}

// With bWithGameSession the host first creates a game session on the first provider in the list,
// so the list must not be empty then. Without it the host travels with no session, and HostSession
// and MainSessionId are not touched.
FSessionInformationTest::FPlayer FMirrorSessionTest::StartListenHost(const char* Name, std::initializer_list<const char*> Providers, bool bWithGameSession)
{
	FPlayer Player;
	Player.Process = &StartHost(FBackendConfig::ForProviders(Providers), GameModeConfig());
	Player.User = SignInPlayer(*Player.Process, Name, Providers);
	Player.Name = Name;
	LoadDefinition(*Player.Process);
	if (bWithGameSession)
	{
		const FName Provider(*Providers.begin());
		MainSessionId = HostGameSession(*Player.Process, Player.User, Provider, FCustomSessionSettingsMap(), 8);
		HostSession = AdoptSession(Player, MainSessionId, Provider);
		HostSession->SetCurrentProfile(FName(ProfileName));
	}
	// Has to be stored before the wait below, because Coordinator reads the host from this member.
	Host = Player;

	Player.Process->Enter();
	UWorld* World = Player.Process->GetGameInstance()->GetWorld();
	EXPECT_TRUE(World->ServerTravel(FString::Printf("/Game/Maps/Arena?listen?SessionDefinition=%s", DefinitionName), true));
	// Waits for the new world's coordinator and, if a session was hosted, also until the
	// coordinator has picked up its information. Only the coordinator itself is checked
	// afterwards.
	Simulation.RunUntil([this, bWithGameSession] { return Coordinator() && (!bWithGameSession || Coordinator()->GetSessionInformation()); }, 10);
	EXPECT_NE(Coordinator(), nullptr);
	Player.Process->Enter();
	return Player;
}

// The client is signed in and knows the definition, but it is not connected until ConnectToHost.
FSessionInformationTest::FPlayer FMirrorSessionTest::StartPlayerClient(const char* Name, std::initializer_list<const char*> Providers)
{
	FPlayer Player;
	Player.Process = &StartClient(FBackendConfig::ForProviders(Providers));
	Player.User = SignInPlayer(*Player.Process, Name, Providers);
	Player.Name = Name;
	LoadDefinition(*Player.Process);
	return Player;
}

void FMirrorSessionTest::ConnectToHost(const FPlayer& Client)
{
	Client.Process->Enter();
	UWorld* World = Client.Process->GetGameInstance()->GetWorld();
	// SetClientTravel only records where to go; the connection is made in the frames that follow,
	// hence the wait.
	EXPECT_TRUE(GEngine->SetClientTravel(World, TEXT("Host:7777"), TRAVEL_Absolute));
	// The host knows the client's copy once it registered.
	Simulation.RunUntil([this, &Client] { return ServerComponentOf(Client) != nullptr; }, 30);
	EXPECT_NE(ServerComponentOf(Client), nullptr) << *Client.Name << " has no controller on the host";
	// The registration call goes out when the client's controller begins play; let it land.
	Simulation.RunFrames(3);
}

// Leaves by travelling to an offline map, so the host notices through the closed connection. The
// wait ends when no server controller matches the client any more, and a timeout is not reported.
void FMirrorSessionTest::Disconnect(const FPlayer& Client)
{
	Client.Process->Enter();
	UWorld* World = Client.Process->GetGameInstance()->GetWorld();
	EXPECT_TRUE(GEngine->SetClientTravel(World, TEXT("/Game/Maps/Offline"), TRAVEL_Absolute));
	Simulation.RunUntil([this, &Client] { return ServerComponentOf(Client) == nullptr; }, 20);
	Simulation.RunFrames(3);
}

// Looked up anew on each call because the subsystem belongs to the world and is replaced by a
// travel. The host's process stays entered afterwards, so code that goes on with a client must
// enter that client's process again.
UOnlineSessionCoordinatorSubsystem* FMirrorSessionTest::Coordinator() const
{
	Host.Process->Enter();
	UWorld* World = Host.Process->GetGameInstance()->GetWorld();
	return World ? World->GetSubsystem<UOnlineSessionCoordinatorSubsystem>() : nullptr;
}

// The result points into the coordinator's map, so read it before running frames that could change
// the map. Null means that there is no coordinator or no entry for this backend.
const FPerBackendSessionMemberData* FMirrorSessionTest::EntryOf(FName Backend) const
{
	const UOnlineSessionCoordinatorSubsystem* Subsystem = Coordinator();
	return Subsystem ? Subsystem->GetPerBackendSessionMemberData().Find(Backend) : nullptr;
}

// Finds the host's copy of a client's controller by account, since the two copies are separate
// objects in separate worlds. Null means that the client is not connected or that its player state
// has no valid account yet; both waits above rely on this.
UOnlineIntegrationControllerComponent* FMirrorSessionTest::ServerComponentOf(const FPlayer& Client) const
{
	Host.Process->Enter();
	const UWorld* World = Host.Process->GetGameInstance()->GetWorld();
	if (!World)
	{
		return nullptr;
	}
	// The server copy is the one whose player state holds one of the client's accounts.
	for (auto It = World->GetPlayerControllerIterator(); It; ++It)
	{
		APlayerController* Controller = It->Get();
		// The listen host's own player is a local controller in the same world and must not be
		// taken for a client.
		UOnlineIntegrationControllerComponent* Component = IsValid(Controller) && !Controller->IsLocalController() ? ComponentOf(Controller) : nullptr;
		const APlayerState* State = Component ? Controller->GetPlayerState() : nullptr;
		const FAccountId PlayerAccount = State ? USessionInformation::GetPlayerStateAccountId(State) : FAccountId();
		// Without this check an unset account could equal another unset account below and match
		// the wrong client.
		if (!PlayerAccount.IsValid())
		{
			continue;
		}
		// The player state holds a single account, and which provider it belongs to is not known
		// here, so the client's account on each provider is tried.
		for (const char* Provider : {"Steam", "PSN", "Epic", "XBL"})
		{
			if (AccountOf(Client, FName(Provider)) == PlayerAccount)
			{
				return Component;
			}
		}
	}
	return nullptr;
}

// Returns the components of all remote controllers, including those whose account is not known yet
// and which ServerComponentOf would skip. The host must have a world.
TArray<UOnlineIntegrationControllerComponent*> FMirrorSessionTest::RemoteServerComponents() const
{
	TArray<UOnlineIntegrationControllerComponent*> Components;
	Host.Process->Enter();
	const UWorld* World = Host.Process->GetGameInstance()->GetWorld();
	for (auto It = World->GetPlayerControllerIterator(); It; ++It)
	{
		const APlayerController* Controller = It->Get();
		if (IsValid(Controller) && !Controller->IsLocalController())
		{
			if (UOnlineIntegrationControllerComponent* Component = ComponentOf(Controller))
			{
				Components.Add(Component);
			}
		}
	}
	return Components;
}

// On a client the first player controller is its own. This is the other end of the pair whose
// server side ServerComponentOf returns.
UOnlineIntegrationControllerComponent* FMirrorSessionTest::ClientComponentOf(const FPlayer& Client) const
{
	Client.Process->Enter();
	const UWorld* World = Client.Process->GetGameInstance()->GetWorld();
	return World ? ComponentOf(World->GetFirstPlayerController()) : nullptr;
}

// Asks the player's own sessions interface, so the answer is that player's local view of the
// session. An empty array stands for no interface, no session of that name or no members.
TArray<FAccountId> FMirrorSessionTest::GameSessionMembers(const FPlayer& Player, FName Provider) const
{
	const ISessionsPtr Interface = SessionsOf(Player, Provider);
	// A missing interface is turned into an error result, so the one IsOk check below covers both
	// cases.
	const TOnlineResult<FGetSessionByName> Named = Interface ? Interface->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}) : TOnlineResult<FGetSessionByName>(Errors::MissingInterface());
	return Named.IsOk() ? Named.GetOkValue().Session->GetSessionMembers() : TArray<FAccountId>();
}

// Same lookup as in GameSessionMembers; an invalid id means that the player is in no game session
// on this provider.
FOnlineSessionId FMirrorSessionTest::GameSessionId(const FPlayer& Player, FName Provider) const
{
	const ISessionsPtr Interface = SessionsOf(Player, Provider);
	const TOnlineResult<FGetSessionByName> Named = Interface ? Interface->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}) : TOnlineResult<FGetSessionByName>(Errors::MissingInterface());
	return Named.IsOk() ? Named.GetOkValue().Session->GetSessionId() : FOnlineSessionId();
}

// Returns the player's own presence as cached in its process, with the account as both the asking
// and the queried user. A missing interface, no cached presence and an absent key all give an
// empty string.
FString FMirrorSessionTest::PresenceValue(const FPlayer& Player, FName Provider, const FString& Key) const
{
	const UOnlineIntegrationBackend* Backend = BackendOf(Player, Provider);
	const IPresencePtr Presence = Backend && Backend->GetServices() ? Backend->GetServices()->GetPresenceInterface() : nullptr;
	const FAccountId Account = AccountOf(Player, Provider);
	if (!Presence)
	{
		return FString();
	}
	const TOnlineResult<FGetCachedPresence> Cached = Presence->GetCachedPresence(FGetCachedPresence::Params{Account, Account});
	const FString* Value = Cached.IsOk() ? Cached.GetOkValue().Presence->Properties.Find(Key) : nullptr;
	return Value ? *Value : FString();
}
