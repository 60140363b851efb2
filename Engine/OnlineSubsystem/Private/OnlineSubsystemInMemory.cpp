/*
 * Keeps a legacy online subsystem in memory through two small objects, one mapping local user
 * numbers to ids and one collecting recent-player reports. Callers reach them through shared
 * interface pointers, while the subsystem itself writes the ids and reads the reports directly.
 */
#include "OnlineSubsystemInMemory.h"

class FOnlineSubsystemInMemory::FIdentity final : public IOnlineIdentity
{
public:
	FUniqueNetIdPtr GetUniquePlayerId(int32 LocalUserNum) const override
	{
		const FUniqueNetIdPtr* Found = Ids.Find(LocalUserNum);
		return Found ? *Found : FUniqueNetIdPtr();
	}

	TMap<int32, FUniqueNetIdPtr> Ids;
};

class FOnlineSubsystemInMemory::FFriends final : public IOnlineFriends
{
public:
	void AddRecentPlayers(const FUniqueNetId& UserId, const TArray<FReportPlayedWithUser>& InRecentPlayers, const FString& ListName,
		const FOnAddRecentPlayersComplete& InCompletionDelegate) override
	{
		// The id is copied into an object of its own, because the report outlives the caller's
		// reference.
		Reports.Add(FRecentPlayersReport{std::make_shared<const FUniqueNetId>(UserId), InRecentPlayers, ListName});
		// Runs after the report is stored, so a callback that looks at the reports already finds
		// this one.
		InCompletionDelegate.ExecuteIfBound(UserId, true, FString());
	}

	TArray<FRecentPlayersReport> Reports;
};

FOnlineSubsystemInMemory::FOnlineSubsystemInMemory(FName InName)
	: Name(InName), Identity(std::make_shared<FIdentity>()), Friends(std::make_shared<FFriends>())
{
}

IOnlineIdentityPtr FOnlineSubsystemInMemory::GetIdentityInterface() const
{
	// The flag only hides the object: ids survive while it is off, and pointers handed out earlier
	// keep working.
	return bHasIdentity ? IOnlineIdentityPtr(Identity) : IOnlineIdentityPtr();
}

IOnlineFriendsPtr FOnlineSubsystemInMemory::GetFriendsInterface() const
{
	return bHasFriends ? IOnlineFriendsPtr(Friends) : IOnlineFriendsPtr();
}

void FOnlineSubsystemInMemory::SetUniquePlayerId(int32 LocalUserNum, FUniqueNetIdPtr Id)
{
	// A null id removes the entry instead of storing null.
	if (Id)
	{
		Identity->Ids.Add(LocalUserNum, std::move(Id));
	}
	else
	{
		Identity->Ids.Remove(LocalUserNum);
	}
}

const TArray<FOnlineSubsystemInMemory::FRecentPlayersReport>& FOnlineSubsystemInMemory::GetRecentPlayersReports() const
{
	return Friends->Reports;
}
