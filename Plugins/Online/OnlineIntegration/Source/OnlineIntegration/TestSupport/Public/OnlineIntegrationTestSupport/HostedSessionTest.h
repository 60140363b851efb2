#pragma once

#include "OnlineIntegrationTestSupport/SessionInformationTest.h"

class AGameSession;
class USessionDefinition;
class USessionInformationPrivate;

// A host whose game session is set up directly, as hosting leaves it: the game session created on
// each provider (the first the main session, the others mirrors), one session information adopting
// them with the definition, the profile and the host, and the host's world travelled to with
// "?listen?SessionDefinition=<name>" and its game-session actor handed over.
class FHostedSessionTest : public FSessionInformationTest
{
protected:
	// A definition hosted on the first provider, loaded into the process's state, with explicit
	// join policies (the in-memory sessions enforce them): "Open" (Public, not console-invite-only)
	// and "Private" (InviteOnly, console-invite-only), "Open" the default. More property texts
	// are added after those.
	USessionDefinition* LoadSessionDefinition(FTestProcess& Process, const char* Name = "Arena", const char* HostingBackend = "Epic",
		std::initializer_list<std::pair<const char*, const char*>> MoreProperties = {});

	// The player hosts the definition's session on the providers and travels to Map. Null (with
	// a test failure) when a step did not take.
	USessionInformationPrivate* HostSessionDirectly(const FPlayer& Host, USessionDefinition* Definition, FName Profile = "Open",
		std::initializer_list<const char*> Providers = {"Epic"}, const char* Map = "/Game/Maps/Arena");

	// The player's process server-travels to the URL; true once the new map has loaded.
	bool ServerTravel(const FPlayer& Player, const FString& URL, int32 MaxFrames = 10);
	// The game mode's session actor of the player's current world; null on a client.
	AGameSession* GameSessionActorOf(const FPlayer& Player) const;
	// The account's presence property on the provider; unset when the account or the property has
	// none.
	TOptional<FString> PresenceProperty(FName Provider, const FString& AccountName, const char* Key) const;
};
