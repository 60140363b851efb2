#pragma once

#include "GameFramework/Actor.h"
#include "GameFramework/OnlineReplStructs.h"

class APlayerController;

// What the game knows of one player in the current world: the player's online id, number and
// name. Spawned with the player's controller, which owns it.
class APlayerState : public AActor
{
	DECLARE_UCLASS(APlayerState, AActor)
public:
	APlayerState();

	const FUniqueNetIdRepl& GetUniqueId() const { return UniqueId; }
	void SetUniqueId(const FUniqueNetIdRepl& InUniqueId) { UniqueId = InUniqueId; }
	int32 GetPlayerId() const { return PlayerId; }
	void SetPlayerId(int32 InPlayerId) { PlayerId = InPlayerId; }
	const FString& GetPlayerName() const { return PlayerName; }
	void SetPlayerName(const FString& InPlayerName) { PlayerName = InPlayerName; }

	// The owning controller; null when it is gone.
	APlayerController* GetPlayerController() const;

private:
	FUniqueNetIdRepl UniqueId;
	int32 PlayerId = INDEX_NONE;
	FString PlayerName;
};
