// Stat names and values from the services (other players' updates can write them): the
// aggregated-stat reading of a query answer and the look-up of the aggregated stats an update
// touches, UE::OnlineIntegration::ReadAggregatedStatAnswer and FindAggregatedStatsCounting.
#include "FuzzSupport.h"

#include "User/AggregatedOnlineStats.h"

#include <cstring>
#include <limits>

namespace
{
	// Reads records of a type byte, a name length byte, the name and eight value bytes until the
	// input ends; a short record ends it.
	struct FReader
	{
		const uint8_t* Data;
		size_t Size;
		size_t Offset = 0;

		bool Next(FString& OutName, UE::Online::FStatValue& OutValue)
		{
			if (Offset + 2 > Size)
			{
				return false;
			}
			const uint8_t Type = Data[Offset];
			const size_t NameLength = Data[Offset + 1] % 16;
			Offset += 2;
			if (Offset + NameLength + 8 > Size)
			{
				return false;
			}
			OutName = FuzzText(Data + Offset, NameLength);
			Offset += NameLength;
			int64 Bits = 0;
			std::memcpy(&Bits, Data + Offset, sizeof(Bits));
			Offset += 8;
			switch (Type % 5)
			{
			case 0: OutValue = UE::Online::FStatValue(Bits); break;
			case 1: OutValue = UE::Online::FStatValue((Bits & 1) != 0); break;
			case 2:
			{
				double Number = 0.0;
				std::memcpy(&Number, &Bits, sizeof(Number));
				OutValue = UE::Online::FStatValue(Number);
				break;
			}
			case 3: OutValue = UE::Online::FStatValue(OutName); break;
			default: OutValue = UE::Online::FStatValue(); break;
			}
			return true;
		}
	};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	using namespace UE::OnlineIntegration;
	FFuzzProcess Process;
	FReader Reader{Data, Size};
	TMap<FString, UE::Online::FStatValue> Stats;
	TArray<FAggregatedOnlineStat> Aggregates;
	FString StatId;
	FString Name;
	UE::Online::FStatValue Value;
	while (Reader.Next(Name, Value))
	{
		if (StatId.IsEmpty())
		{
			StatId = Name;
		}
		Stats.Add(Name, Value);
		// Every third name starts another aggregated stat; each counts the names after it.
		if (Aggregates.IsEmpty() || Stats.Num() % 3 == 0)
		{
			Aggregates.Emplace_GetRef().StatId = Name;
		}
		else
		{
			Aggregates.Last().AggregatedStats.Add(Name.ToUpper());
		}
	}

	const FAggregatedStatRaise Raise = ReadAggregatedStatAnswer(Stats, StatId);
	const UE::Online::FStatValue* Current = nullptr;
	int64 Count = 0;
	for (const TPair<FString, UE::Online::FStatValue>& Pair : Stats)
	{
		if (Pair.Key.Equals(StatId, ESearchCase::IgnoreCase))
		{
			Current = &Pair.Value;
		}
		else
		{
			Count += IsPositiveStatValue(Pair.Value) ? 1 : 0;
		}
	}
	FUZZ_EXPECT(Raise.bMissing == (Current == nullptr));
	FUZZ_EXPECT(Raise.Delta >= 0);
	if (Current)
	{
		const int64 Stored = Current->GetInt64();
		if (Count <= Stored)
		{
			FUZZ_EXPECT(Raise.Delta == 0);
		}
		else
		{
			// Up to the count exactly, unless the way there leaves the 64-bit range.
			FUZZ_EXPECT(Raise.Delta > 0);
			FUZZ_EXPECT(Raise.Delta == std::numeric_limits<int64>::max() || Stored + Raise.Delta == Count);
		}
	}

	TArray<int32> Positions;
	FindAggregatedStatsCounting(Aggregates, Stats, Positions);
	int32 Next = 0;
	for (int32 Index = 0; Index < Aggregates.Num(); ++Index)
	{
		bool bCounts = false;
		for (const FString& Counted : Aggregates[Index].AggregatedStats)
		{
			bCounts = bCounts || Stats.Contains(Counted);
		}
		const bool bFound = Next < Positions.Num() && Positions[Next] == Index;
		FUZZ_EXPECT(bCounts == bFound);
		Next += bFound ? 1 : 0;
	}
	FUZZ_EXPECT(Next == Positions.Num());
	return 0;
}
