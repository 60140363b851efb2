#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/Optional.h"

// The lobby a game is started into from the command line ("+connect_lobby <id>"). The command
// line comes from outside the game (a platform launcher, a shortcut, a link), so the id is read
// strictly: anything but a plain decimal number within 64 bits names no lobby.
namespace UE::OnlineIntegration::ConnectLobby
{
	enum class EStatus : uint8
	{
		// The command line has no "+connect_lobby".
		NotFound,
		// Nothing follows the key.
		NoLobbyId,
		// What follows the key is not a decimal number within 64 bits, or is glued to the key
		// ("+connect_lobby=123").
		Malformed,
		// The id 0, which names no lobby.
		Zero,
		Found
	};

	struct FArgument
	{
		EStatus Status = EStatus::NotFound;
		// Set only when Found.
		uint64 LobbyId = 0;
	};

	// The last "+connect_lobby" of the command line, found without regard to case and outside
	// quoted text, and the token after it (spaces separate tokens, quotes group, no escapes).
	FArgument Find(const char* CommandLine);

	// Decimal digits only (no sign, no blanks), at least one, within 64 bits; unset otherwise.
	TOptional<uint64> ParseLobbyId(const FString& Token);

	// The session-id replication bytes of a lobby: 8 bytes, least significant first.
	TArray<uint8> ToSessionIdBytes(uint64 LobbyId);
}
