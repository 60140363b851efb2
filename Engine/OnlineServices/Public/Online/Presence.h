#pragma once

#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"
#include "Online/OnlineEvent.h"

namespace UE::Online
{
	enum class EUserPresenceStatus : uint8
	{
		Offline,
		Online,
		Away,
		ExtendedAway,
		DoNotDisturb,
		Unknown
	};
	const TCHAR* LexToString(EUserPresenceStatus Value);

	enum class EUserPresenceJoinability : uint8
	{
		Public,
		FriendsOnly,
		InviteOnly,
		Private,
		Unknown
	};
	const TCHAR* LexToString(EUserPresenceJoinability Value);

	enum class EUserPresenceGameStatus : uint8
	{
		PlayingThisGame,
		PlayingOtherGame,
		Unknown
	};
	const TCHAR* LexToString(EUserPresenceGameStatus Value);

	// Keys compare without regard to case.
	using FPresenceProperties = TMap<FString, FString>;

	struct FUserPresence
	{
		FAccountId AccountId;
		EUserPresenceStatus Status = EUserPresenceStatus::Unknown;
		EUserPresenceJoinability Joinability = EUserPresenceJoinability::Unknown;
		EUserPresenceGameStatus GameStatus = EUserPresenceGameStatus::Unknown;
		FString StatusString;
		FString RichPresenceString;
		FPresenceProperties Properties;
	};

	// The parts of a presence to change; unset parts stay as they are.
	struct FPresenceUpdate
	{
		TOptional<EUserPresenceStatus> Status;
		TOptional<EUserPresenceJoinability> Joinability;
		TOptional<EUserPresenceGameStatus> GameStatus;
		TOptional<FString> StatusString;
		TOptional<FString> RichPresenceString;
		FPresenceProperties UpdatedProperties;
		TArray<FString> RemovedProperties;
	};

	struct FQueryPresence
	{
		static constexpr const TCHAR* Name = TEXT("QueryPresence");
		struct Params
		{
			FAccountId LocalAccountId;
			FAccountId TargetAccountId;
			// Keep the local account told of the target's changes (the presence-updated event).
			bool bListenToChanges = true;
		};
		struct Result
		{
			TSharedRef<const FUserPresence> Presence;
		};
	};

	struct FGetCachedPresence
	{
		static constexpr const TCHAR* Name = TEXT("GetCachedPresence");
		struct Params
		{
			FAccountId LocalAccountId;
			FAccountId TargetAccountId;
		};
		struct Result
		{
			TSharedRef<const FUserPresence> Presence;
		};
	};

	struct FUpdatePresence
	{
		static constexpr const TCHAR* Name = TEXT("UpdatePresence");
		struct Params
		{
			FAccountId LocalAccountId;
			TSharedRef<const FUserPresence> Presence;
		};
		struct Result
		{
		};
	};

	struct FPartialUpdatePresence
	{
		static constexpr const TCHAR* Name = TEXT("PartialUpdatePresence");
		struct Params
		{
			FAccountId LocalAccountId;
			FPresenceUpdate Mutations;
		};
		struct Result
		{
		};
	};

	struct FPresenceUpdated
	{
		FAccountId LocalAccountId;
		TSharedRef<const FUserPresence> UpdatedPresence;
	};

	class IPresence
	{
	public:
		virtual ~IPresence() = default;

		// The target's presence; "Common.NotFound" when it is not an account of these services.
		virtual TOnlineAsyncOpHandle<FQueryPresence> QueryPresence(FQueryPresence::Params&& Params) = 0;
		// Immediate: the last presence this process queried or was told of.
		virtual TOnlineResult<FGetCachedPresence> GetCachedPresence(FGetCachedPresence::Params&& Params) const = 0;
		// Replaces the local account's presence (its account id is taken from the local account).
		virtual TOnlineAsyncOpHandle<FUpdatePresence> UpdatePresence(FUpdatePresence::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FPartialUpdatePresence> PartialUpdatePresence(FPartialUpdatePresence::Params&& Params) = 0;
		// Raised for every local account that listens to an account whose presence changed.
		virtual TOnlineEvent<void(const FPresenceUpdated&)> OnPresenceUpdated() = 0;
	};
}
