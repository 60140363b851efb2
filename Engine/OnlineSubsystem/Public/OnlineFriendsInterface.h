#pragma once

#include "OnlineSubsystemTypes.h"

// (the reporting user, whether it succeeded, error text)
DECLARE_DELEGATE_ThreeParams(FOnAddRecentPlayersComplete, const FUniqueNetId&, bool, const FString&);

// The legacy subsystem's friends interface; only the recently-played-with list here.
class IOnlineFriends
{
public:
	virtual ~IOnlineFriends() = default;

	// Adds the players to UserId's recently-played-with list (ListName empty: the default list).
	// The completion, when bound, runs inside the call.
	virtual void AddRecentPlayers(const FUniqueNetId& UserId, const TArray<FReportPlayedWithUser>& InRecentPlayers, const FString& ListName,
		const FOnAddRecentPlayersComplete& InCompletionDelegate) = 0;
};

using IOnlineFriendsPtr = TSharedPtr<IOnlineFriends>;
