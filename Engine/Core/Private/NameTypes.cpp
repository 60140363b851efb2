#include "UObject/NameTypes.h"

#include <deque>
#include <string>
#include <unordered_map>

namespace
{
	// Names are interned once for the whole run and never freed; the table only grows with
	// distinct texts, like the engine's name table.
	struct FNameTable
	{
		std::deque<std::string> DisplayTexts{std::string("None")};
		std::unordered_map<std::string, uint32> DisplayIndices{{"None", 0}};
		std::unordered_map<std::string, uint32> ComparisonIndices{{"none", 0}};
		std::deque<uint32> ComparisonOfDisplay{0};
	};

	FNameTable& GetTable()
	{
		static FNameTable Table;
		return Table;
	}

	std::string Fold(const char* Text)
	{
		std::string Out(Text);
		for (char& C : Out)
		{
			if (C >= 'A' && C <= 'Z')
			{
				C = static_cast<char>(C - 'A' + 'a');
			}
		}
		return Out;
	}
}

FName::FName(const char* Text)
{
	if (!Text || !*Text)
	{
		return;
	}
	FNameTable& Table = GetTable();
	const auto Display = Table.DisplayIndices.find(Text);
	if (Display != Table.DisplayIndices.end())
	{
		DisplayIndex = Display->second;
		ComparisonIndex = Table.ComparisonOfDisplay[DisplayIndex];
		return;
	}
	const std::string Folded = Fold(Text);
	const auto Comparison = Table.ComparisonIndices.find(Folded);
	ComparisonIndex = Comparison != Table.ComparisonIndices.end() ? Comparison->second : static_cast<uint32>(Table.DisplayTexts.size());
	if (Comparison == Table.ComparisonIndices.end())
	{
		Table.ComparisonIndices.emplace(Folded, ComparisonIndex);
	}
	DisplayIndex = static_cast<uint32>(Table.DisplayTexts.size());
	Table.DisplayTexts.emplace_back(Text);
	Table.DisplayIndices.emplace(Text, DisplayIndex);
	Table.ComparisonOfDisplay.push_back(ComparisonIndex);
}

FString FName::ToString() const
{
	return FString(GetTable().DisplayTexts[DisplayIndex]);
}

const char* FName::GetPlainNameString() const
{
	return GetTable().DisplayTexts[DisplayIndex].c_str();
}

bool FName::IsEqual(const FName& Other, ESearchCase Case) const
{
	return Case == ESearchCase::IgnoreCase ? ComparisonIndex == Other.ComparisonIndex : DisplayIndex == Other.DisplayIndex;
}

const FName NAME_GameSession("GameSession");
const FName NAME_GamePort("GamePort");
const FName NAME_GameNetDriver("GameNetDriver");
const FName NAME_PendingNetDriver("PendingNetDriver");
const FName NAME_BeaconNetDriver("BeaconNetDriver");
