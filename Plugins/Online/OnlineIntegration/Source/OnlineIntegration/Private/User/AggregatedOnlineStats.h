#pragma once

#include "CommonUserTypes.h"
#include "Online/SchemaTypes.h"

// What the user subsystem reads of stats to keep aggregated stats current. Stat names and values
// come from the services, which other players' updates can fill, so these take any input.
namespace UE::OnlineIntegration
{
	// A positive number or true: what an aggregated stat counts.
	bool IsPositiveStatValue(const UE::Online::FStatValue& Value);

	struct FAggregatedStatRaise
	{
		// The answer holds no stat of the aggregated stat's name.
		bool bMissing = false;
		// What to add to the aggregated stat; 0 when it already counts as many or more.
		int64 Delta = 0;
	};

	// Reads a query answer that holds the counted stats and the aggregated stat itself (StatId,
	// names compared without regard to case). The aggregated stat never goes down; compared and
	// subtracted in 64 bits, and an increase beyond the 64-bit range stops at its top.
	FAggregatedStatRaise ReadAggregatedStatAnswer(const TMap<FString, UE::Online::FStatValue>& Stats, const FString& StatId);

	// Appends, in order and each once, the positions of the aggregated stats that count one of the
	// updated stats (whole names, without regard to case).
	void FindAggregatedStatsCounting(const TArray<FAggregatedOnlineStat>& AggregatedStats, const TMap<FString, UE::Online::FStatValue>& UpdatedStats, TArray<int32>& OutPositions);
}
