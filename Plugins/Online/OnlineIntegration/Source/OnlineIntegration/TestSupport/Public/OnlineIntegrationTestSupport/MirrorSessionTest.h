#pragma once

#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"

class UOnlineIntegrationControllerComponent;
class UOnlineSessionCoordinatorSubsystem;
struct FPerBackendSessionMemberData;

// A player controller as the game makes it for online play: it carries the module's controller
// component.
class AOnlineIntegrationTestPlayerController : public APlayerController
{
	DECLARE_UCLASS(AOnlineIntegrationTestPlayerController, APlayerController)
public:
	AOnlineIntegrationTestPlayerController();
};

// Spawns AOnlineIntegrationTestPlayerController for every player.
class AOnlineIntegrationTestGameMode : public AGameModeBase
{
	DECLARE_UCLASS(AOnlineIntegrationTestGameMode, AGameModeBase)
public:
	AOnlineIntegrationTestGameMode();
};

// A listen host whose game session and hosted world are set up directly (no creation sequence):
// the host signs in, creates the main session on its hosting backend, adopts it as its game
// session and server-travels with "?listen" and "?SessionDefinition="; clients sign in to their
// own platform and connect to its address. Every process loads the same session definition,
// whose profile lets anyone join.
class FMirrorSessionTest : public FSessionInformationTest
{
protected:
	static constexpr const char* DefinitionName = "MirrorSessionDefinition";
	static constexpr const char* ProfileName = "Open";

	// The host on the providers (the first its platform and hosting backend), listening on the
	// hosted map once this returns. Without a game session the host only listens. Leaves the host
	// entered.
	FPlayer StartListenHost(const char* Name, std::initializer_list<const char*> Providers = {"Epic"}, bool bWithGameSession = true);
	// A client on the providers (the first its platform backend), signed in; ConnectToHost
	// connects it and runs frames until the host has its controller.
	FPlayer StartPlayerClient(const char* Name, std::initializer_list<const char*> Providers);
	void ConnectToHost(const FPlayer& Client);
	// The client ends play: it travels to an offline map (its controller ends play on the host).
	void Disconnect(const FPlayer& Client);

	// The host world's coordinator, its entry of a backend (null without one), and the server's
	// copy of a client's component (null while it has none). Each enters the host.
	UOnlineSessionCoordinatorSubsystem* Coordinator() const;
	const FPerBackendSessionMemberData* EntryOf(FName Backend) const;
	UOnlineIntegrationControllerComponent* ServerComponentOf(const FPlayer& Client) const;
	// The server's copies of every remote player's component, in controller order.
	TArray<UOnlineIntegrationControllerComponent*> RemoteServerComponents() const;
	// The client's own copy of its component; enters the client.
	UOnlineIntegrationControllerComponent* ClientComponentOf(const FPlayer& Client) const;

	// The members the provider's services list for the session the player knows as "GameSession";
	// empty without one. Enters the player's process.
	TArray<UE::Online::FAccountId> GameSessionMembers(const FPlayer& Player, FName Provider) const;
	UE::Online::FOnlineSessionId GameSessionId(const FPlayer& Player, FName Provider) const;
	// The player's presence value of that key on the provider, as its own services hold it.
	FString PresenceValue(const FPlayer& Player, FName Provider, const FString& Key) const;

	FPlayer Host;
	UE::Online::FOnlineSessionId MainSessionId;
	USessionInformationPrivate* HostSession = nullptr;

private:
	void LoadDefinition(FTestProcess& Process);
};
