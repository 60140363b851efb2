#pragma once

#include "CoreUObject.h"

class APlayerController;
class USessionDefinition;
class USessionInformation;
class USessionMigrationSequence;
class UWorld;

// Statics for the game and the session sequences: the session definition a world was travelled
// with, and option maps as travel-URL text.
class UCommonSessionStatics : public UObject
{
	DECLARE_UCLASS(UCommonSessionStatics, UObject)
public:
	// Creates a joining sequence for the player and the session through the player's game
	// instance and starts it; the sequence whether or not it started, null when none was made (no
	// player, or another session sequence is pending).
	static USessionMigrationSequence* JoinSession(APlayerController* Player, USessionInformation* OnlineSession);
	// The loaded definition named by the world URL's "SessionDefinition" option (letter case
	// ignored); null without the option or such a definition, and for a null world.
	static USessionDefinition* GetSessionDefinitionForWorld(const UWorld* World);
	// Appends each option in the map's order: "?key=value", or "?key" for an empty value; an
	// entry with an empty key is skipped. Nothing is escaped, and OutString is not cleared first.
	static void CombineOptionsToString(FString& OutString, const TMap<FString, FString>& Options);
};
