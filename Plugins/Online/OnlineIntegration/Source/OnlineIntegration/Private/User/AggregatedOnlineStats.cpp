#include "User/AggregatedOnlineStats.h"

#include <limits>

namespace UE::OnlineIntegration
{
	using UE::Online::ESchemaAttributeType;
	using UE::Online::FStatValue;

	bool IsPositiveStatValue(const FStatValue& Value)
	{
		switch (Value.GetType())
		{
		case ESchemaAttributeType::Double: return Value.GetDouble() > 0.0;
		case ESchemaAttributeType::Int64: return Value.GetInt64() > 0;
		case ESchemaAttributeType::Bool: return Value.GetBoolean();
		default: return false;
		}
	}

	FAggregatedStatRaise ReadAggregatedStatAnswer(const TMap<FString, FStatValue>& Stats, const FString& StatId)
	{
		FAggregatedStatRaise Raise;
		int64 Count = 0;
		const FStatValue* Current = nullptr;
		for (const TPair<FString, FStatValue>& Pair : Stats)
		{
			if (Pair.Key.Equals(StatId, ESearchCase::IgnoreCase))
			{
				Current = &Pair.Value;
			}
			else if (IsPositiveStatValue(Pair.Value))
			{
				++Count;
			}
		}
		if (!Current)
		{
			Raise.bMissing = true;
			return Raise;
		}
		// In 64 bits: a stored value beyond 32 bits must not wrap into a delta that lowers the stat.
		const int64 CurrentValue = Current->GetInt64();
		if (Count <= CurrentValue)
		{
			return Raise;
		}
		// Count is small and positive, so only a stored value near the bottom of the range can
		// push the difference past the top.
		constexpr int64 Max = std::numeric_limits<int64>::max();
		Raise.Delta = CurrentValue < Count - Max ? Max : Count - CurrentValue;
		return Raise;
	}

	void FindAggregatedStatsCounting(const TArray<FAggregatedOnlineStat>& AggregatedStats, const TMap<FString, FStatValue>& UpdatedStats, TArray<int32>& OutPositions)
	{
		for (int32 Index = 0; Index < AggregatedStats.Num(); ++Index)
		{
			for (const FString& Counted : AggregatedStats[Index].AggregatedStats)
			{
				// The updated stats are keyed without regard to case.
				if (UpdatedStats.Contains(Counted))
				{
					OutPositions.Add(Index);
					break;
				}
			}
		}
	}
}
