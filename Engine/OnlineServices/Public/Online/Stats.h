#pragma once

#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"
#include "Online/OnlineEvent.h"
#include "Online/SchemaTypes.h"

namespace UE::Online
{
	struct FUserStats
	{
		FAccountId AccountId;
		TMap<FString, FStatValue> Stats;
	};

	struct FUpdateStats
	{
		static constexpr const TCHAR* Name = TEXT("UpdateStats");
		struct Params
		{
			FAccountId LocalAccountId;
			TArray<FUserStats> UpdateUsersStats;
		};
		struct Result
		{
		};
	};

	struct FQueryStats
	{
		static constexpr const TCHAR* Name = TEXT("QueryStats");
		struct Params
		{
			FAccountId LocalAccountId;
			FAccountId TargetAccountId;
			TArray<FString> StatNames;
		};
		struct Result
		{
			// Only the asked stats the account has; a stat it never had is left out.
			TMap<FString, FStatValue> Stats;
		};
	};

	// What an update changed: the updating account and, per account, the values it sent.
	using FStatsUpdated = FUpdateStats::Params;

	class IStats
	{
	public:
		virtual ~IStats() = default;

		// Each value is combined with the stored one as the provider defines the stat (by default
		// numbers add up and other values replace).
		virtual TOnlineAsyncOpHandle<FUpdateStats> UpdateStats(FUpdateStats::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FQueryStats> QueryStats(FQueryStats::Params&& Params) = 0;
		// Raised, after an update, in every process where the updating account or one of the
		// updated accounts is signed in.
		virtual TOnlineEvent<void(const FStatsUpdated&)> OnStatsUpdated() = 0;
	};
}
