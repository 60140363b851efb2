#pragma once

#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"
#include "Online/OnlineEvent.h"

namespace UE::Online
{
	enum class ERelationship : uint8
	{
		Friend = 0,
		NotFriend = 1,
		InviteSent = 2,
		InviteReceived = 3,
		Blocked = 4
	};
	const TCHAR* LexToString(ERelationship Value);
	void LexFromString(ERelationship& OutValue, const TCHAR* InStr);

	struct FFriend
	{
		FAccountId FriendId;
		FString DisplayName;
		FString Nickname;
		ERelationship Relationship = ERelationship::NotFriend;
	};

	struct FQueryFriends
	{
		static constexpr const TCHAR* Name = TEXT("QueryFriends");
		struct Params
		{
			FAccountId LocalAccountId;
		};
		struct Result
		{
		};
	};

	struct FGetFriends
	{
		static constexpr const TCHAR* Name = TEXT("GetFriends");
		struct Params
		{
			FAccountId LocalAccountId;
		};
		struct Result
		{
			TArray<TSharedRef<FFriend>> Friends;
		};
	};

	struct FQueryBlockedUsers
	{
		static constexpr const TCHAR* Name = TEXT("QueryBlockedUsers");
		struct Params
		{
			FAccountId LocalAccountId;
		};
		struct Result
		{
		};
	};

	struct FGetBlockedUsers
	{
		static constexpr const TCHAR* Name = TEXT("GetBlockedUsers");
		struct Params
		{
			FAccountId LocalAccountId;
		};
		struct Result
		{
			TArray<FAccountId> BlockedUsers;
		};
	};

	struct FRelationshipUpdated
	{
		FAccountId LocalAccountId;
		FAccountId RemoteAccountId;
		ERelationship OldRelationship = ERelationship::NotFriend;
		ERelationship NewRelationship = ERelationship::NotFriend;
	};

	class ISocial
	{
	public:
		virtual ~ISocial() = default;

		// Refreshes the friends list. Before it completes, the relationship-updated event is raised
		// once for every friend, sent and received invite (old value: what this process knew) and
		// once for every friend that is no longer one.
		virtual TOnlineAsyncOpHandle<FQueryFriends> QueryFriends(FQueryFriends::Params&& Params) = 0;
		// Immediate, from the last query and the relationship events since; "Common.InvalidState"
		// before the first query.
		virtual TOnlineResult<FGetFriends> GetFriends(FGetFriends::Params&& Params) const = 0;
		// Refreshes the blocked list; raises no events.
		virtual TOnlineAsyncOpHandle<FQueryBlockedUsers> QueryBlockedUsers(FQueryBlockedUsers::Params&& Params) = 0;
		// Immediate, as GetFriends.
		virtual TOnlineResult<FGetBlockedUsers> GetBlockedUsers(FGetBlockedUsers::Params&& Params) const = 0;
		// Raised for a signed-in local account whenever one of its relationships changes.
		virtual TOnlineEvent<void(const FRelationshipUpdated&)> OnRelationshipUpdated() = 0;
	};
}
