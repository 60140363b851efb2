/*
 * Puts a host into a running session without going through a creation sequence, so that tests can
 * start from a hosted game. A session definition is imported and registered with the process's
 * state, sessions are created on each requested provider and joined into one session information,
 * and the host then travels to a listen map. The game session actor is attached last because it
 * belongs to the world the travel creates. The remaining helpers perform a travel and read the
 * results back, either from the host's world or from the simulated cloud.
 */
#include "OnlineIntegrationTestSupport/HostedSessionTest.h"

#include "CommonSessionCreationSettings.h"
#include "CommonSessionSubsystem.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameSession.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationStatePrivate.h"
#include "SessionDefinition.h"
#include "SessionInformationPrivate.h"

using namespace UE::Online;

// Builds the definition from a fixed base and then applies MoreProperties on top, so a caller can
// override a base value. A property that is missing or does not parse is reported as a test
// failure, but the definition is still returned.
USessionDefinition* FHostedSessionTest::LoadSessionDefinition(FTestProcess& Process, const char* Name, const char* HostingBackend,
	std::initializer_list<std::pair<const char*, const char*>> MoreProperties)
{
	// The two profiles differ in join policy, in the invite-only flag and in Difficulty, which is
	// 2 for Open and 3 for Private, so the value found on a session tells which profile was
	// applied.
	USessionDefinition* Definition = MakeSessionDefinition(Process,
		{{"bCreateOnlineSession", "true"},
			{"HostingBackend", HostingBackend},
			{"DefaultSettingsProfile", "Open"},
			{"SessionSettingsProfiles",
				"((Name=Open,DefaultJoinPolicy=Public,bConsoleInviteOnly=false,DefaultCustomSettings=((Difficulty,(Type=Int64,Int64Value=2)))),"
				"(Name=Private,DefaultJoinPolicy=InviteOnly,bConsoleInviteOnly=true,DefaultCustomSettings=((Difficulty,(Type=Int64,Int64Value=3)))))"}},
		Name);
	for (const std::pair<const char*, const char*>& Property : MoreProperties)
	{
		const FProperty* Found = Definition->GetClass()->FindPropertyByName(FName(Property.first));
		EXPECT_TRUE(Found && Found->ImportText(FString(Property.second), Definition)) << Property.first << "=" << Property.second;
	}
	UOnlineIntegrationStatePrivate* State = Cast<UOnlineIntegrationStatePrivate>(Process.State());
	EXPECT_NE(State, nullptr);
	// EXPECT_NE reports a failure without leaving the function, so the null check is still needed
	// before the call.
	if (State)
	{
		State->AddSessionDefinition(Definition);
	}
	return Definition;
}

// Returns null after adding a test failure when a step does not work out, so callers must check
// the result. Providers must name at least one provider, and the first one becomes the session
// that the information is built around.
USessionInformationPrivate* FHostedSessionTest::HostSessionDirectly(const FPlayer& Host, USessionDefinition* Definition, FName Profile,
	std::initializer_list<const char*> Providers, const char* Map)
{
	TArray<TPair<FName, FOnlineSessionId>> Sessions;
	for (const char* Provider : Providers)
	{
		const FOnlineSessionId Id = HostSession(Host, {}, 8, FName(Provider));
		if (!Id.IsValid())
		{
			ADD_FAILURE() << "the host could not create its session on " << Provider;
			return nullptr;
		}
		Sessions.Add(TPair<FName, FOnlineSessionId>{FName(Provider), Id});
	}
	if (Sessions.IsEmpty())
	{
		ADD_FAILURE() << "no provider to host on";
		return nullptr;
	}
	USessionInformationPrivate* Information = AdoptSession(Host, Sessions[0].Value, Sessions[0].Key);
	// Written with this-> because the local array Sessions hides the method of the same name.
	UCommonSessionSubsystem* Subsystem = this->Sessions(Host);
	// Starts at 1 because entry 0 was adopted above. With two providers the loop runs once and
	// links the second session to the same information.
	for (int32 Index = 1; Index < Sessions.Num(); ++Index)
	{
		Information->AddSessionBackend(Subsystem->CreateSessionBackendLink(Sessions[Index].Value), false, nullptr);
	}
	Information->SetSessionDefinition(Definition);
	Information->SetCurrentProfile(Profile);
	// The owner resolves through the registry; the host is known once it has.
	Simulation.RunUntil([&] { return Information->GetHost() != nullptr; }, 10);
	// Frames have just run, so the host's process is entered again before its objects are read.
	Host.Process->Enter();
	if (!Information->GetHost())
	{
		ADD_FAILURE() << "the session's host was not placed";
		return nullptr;
	}

	FCommonSessionCreationSettings Settings;
	Settings.SessionDefinition = Definition;
	Settings.SessionProfile = Profile;
	// Only the package name travels.
	Settings.MapID = FTopLevelAssetPath(FName(Map), FName("Map"));
	Settings.Host = Host.User;
	// The single option adds listen to the travel URL, so the new world accepts clients.
	if (!ServerTravel(Host, Settings.ConstructTravelURL({{FString("listen"), FString()}})))
	{
		ADD_FAILURE() << "the host did not travel to " << Map;
		return nullptr;
	}
	// Must come after the travel: the previous world had a different game mode and game session.
	Information->SetGameSessionActor(GameSessionActorOf(Host));
	return Information;
}

// Returns true only if the world was replaced within MaxFrames. The player's process is left
// entered.
bool FHostedSessionTest::ServerTravel(const FPlayer& Player, const FString& URL, int32 MaxFrames)
{
	Player.Process->Enter();
	// The old world is kept only to compare pointers with; it must not be used once the travel has
	// run.
	UWorld* Before = Player.Process->GetGameInstance()->GetWorld();
	if (!Before || !Before->ServerTravel(URL, true))
	{
		return false;
	}
	Simulation.RunUntil([&] { return Player.Process->GetGameInstance()->GetWorld() != Before; }, MaxFrames);
	Player.Process->Enter();
	// Compared again because the wait also ends when MaxFrames is used up.
	return Player.Process->GetGameInstance()->GetWorld() != Before;
}

AGameSession* FHostedSessionTest::GameSessionActorOf(const FPlayer& Player) const
{
	Player.Process->Enter();
	const UWorld* World = Player.Process->GetGameInstance()->GetWorld();
	// Only the server has a game mode, so on a client this is null and so is the result.
	const AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
	return GameMode ? GameMode->GameSession.Get() : nullptr;
}

// Reads the presence stored in the cloud, not a process's cached copy. No presence for the account
// and no such key both give an unset optional, while a key with an empty value gives a set one.
TOptional<FString> FHostedSessionTest::PresenceProperty(FName Provider, const FString& AccountName, const char* Key) const
{
	const TOptional<FUserPresence> Presence = Cloud.GetPresence(Provider, AccountName);
	const FString* Value = Presence.IsSet() ? Presence->Properties.Find(FString(Key)) : nullptr;
	return Value ? TOptional<FString>(*Value) : TOptional<FString>();
}
