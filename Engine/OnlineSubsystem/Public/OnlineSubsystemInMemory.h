#pragma once

#include "OnlineSubsystem.h"

// A legacy subsystem held in memory: the game (or a test) signs local user numbers in, and the
// friends interface records every recently-played-with report it is given.
class FOnlineSubsystemInMemory final : public IOnlineSubsystem
{
public:
	struct FRecentPlayersReport
	{
		FUniqueNetIdRef UserId;
		TArray<FReportPlayedWithUser> Players;
		FString ListName;
	};

	explicit FOnlineSubsystemInMemory(FName InName);

	FName GetSubsystemName() const override { return Name; }
	IOnlineIdentityPtr GetIdentityInterface() const override;
	IOnlineFriendsPtr GetFriendsInterface() const override;

	// Signs the local user number in with the id (null signs it out).
	void SetUniquePlayerId(int32 LocalUserNum, FUniqueNetIdPtr Id);
	// Without an interface, GetIdentityInterface / GetFriendsInterface return null.
	void SetHasIdentityInterface(bool bHas) { bHasIdentity = bHas; }
	void SetHasFriendsInterface(bool bHas) { bHasFriends = bHas; }

	// Every report the friends interface received, oldest first.
	const TArray<FRecentPlayersReport>& GetRecentPlayersReports() const;

private:
	class FIdentity;
	class FFriends;

	FName Name;
	TSharedPtr<FIdentity> Identity;
	TSharedPtr<FFriends> Friends;
	bool bHasIdentity = true;
	bool bHasFriends = true;
};
