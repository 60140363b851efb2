/*
 * Turns name texts into small indices so that names compare by integer. A name holds a display
 * index for its exact spelling, a comparison index shared by spellings that differ only in ASCII
 * case, and a number in plus-one form, where 0 means none. The constructors go through Intern,
 * which reads or extends one process-wide table; the text methods look the spelling up there and
 * append the number.
 */
#include "UObject/NameTypes.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
	// The is_transparent tag lets find take a string_view without building a std::string first.
	struct FTextHash
	{
		using is_transparent = void;
		std::size_t operator()(std::string_view Text) const { return std::hash<std::string_view>{}(Text); }
	};

	// Texts are interned once for the whole run and never freed; the table grows only with
	// distinct base texts, since numbers are kept apart from them.
	struct FNameTable
	{
		// Growing a deque at its end does not move its strings, so pointers from
		// GetPlainNameString stay valid.
		std::deque<std::string> DisplayTexts{std::string("None")};
		std::unordered_map<std::string, uint32, FTextHash, std::equal_to<>> DisplayIndices{{"None", 0}};
		std::unordered_map<std::string, uint32, FTextHash, std::equal_to<>> ComparisonIndices{{"none", 0}};
		std::deque<uint32> ComparisonOfDisplay{0};
		// Full texts of numbered names handed out by GetPlainNameString, by (display index, number).
		std::unordered_map<uint64, std::string> NumberedTexts;
	};

	FNameTable& GetTable()
	{
		// Built on first use, since the name constants below are made during static
		// initialisation.
		static FNameTable Table;
		return Table;
	}

	std::string Fold(std::string_view Text)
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

	// Splits a trailing "_<digits>" off Text: returns the number in plus-one form and shortens
	// Length to the base, or returns 0 when the text has no number. Digits with a leading zero
	// ("_012"), a number too large for the plus-one form and an empty base stay text.
	int32 SplitNumber(const char* Text, size_t& Length)
	{
		size_t Digits = 0;
		while (Digits < Length && Text[Length - 1 - Digits] >= '0' && Text[Length - 1 - Digits] <= '9')
		{
			++Digits;
		}
		// The base needs at least one character before the underscore, and INT32_MAX itself has
		// ten digits, so longer runs cannot fit.
		if (Digits == 0 || Digits > 10 || Digits + 1 >= Length || Text[Length - 1 - Digits] != '_')
		{
			return 0;
		}
		const size_t First = Length - Digits;
		if (Text[First] == '0' && Digits > 1)
		{
			return 0;
		}
		int64 Value = 0;
		for (size_t Index = First; Index < Length; ++Index)
		{
			Value = Value * 10 + (Text[Index] - '0');
		}
		if (Value >= INT32_MAX)
		{
			return 0;
		}
		// "Item_5" leaves Length at 4 and returns 6.
		Length = First - 1;
		return static_cast<int32>(Value + 1);
	}

	void AppendNumber(std::string& Out, int32 Number)
	{
		Out += '_';
		Out += std::to_string(Number - 1);
	}
}

void FName::Intern(const char* Text, size_t Length)
{
	const std::string_view View(Text, Length);
	FNameTable& Table = GetTable();
	const auto Display = Table.DisplayIndices.find(View);
	if (Display != Table.DisplayIndices.end())
	{
		DisplayIndex = Display->second;
		ComparisonIndex = Table.ComparisonOfDisplay[DisplayIndex];
		return;
	}
	const std::string Folded = Fold(View);
	const auto Comparison = Table.ComparisonIndices.find(Folded);
	// A new folded text takes the display index its first spelling is about to get, so the size
	// must be read before DisplayTexts grows. On a fresh table "Foo" gets 1 for both; "FOO" then
	// gets display 2 and comparison 1.
	ComparisonIndex = Comparison != Table.ComparisonIndices.end() ? Comparison->second : static_cast<uint32>(Table.DisplayTexts.size());
	if (Comparison == Table.ComparisonIndices.end())
	{
		Table.ComparisonIndices.emplace(Folded, ComparisonIndex);
	}
	DisplayIndex = static_cast<uint32>(Table.DisplayTexts.size());
	Table.DisplayTexts.emplace_back(View);
	Table.DisplayIndices.emplace(std::string(View), DisplayIndex);
	// Must grow in step with DisplayTexts, because the lookup above indexes it by display index.
	Table.ComparisonOfDisplay.push_back(ComparisonIndex);
}

FName::FName(const char* Text)
{
	if (!Text || !*Text)
	{
		return;
	}
	size_t Length = std::char_traits<char>::length(Text);
	Number = SplitNumber(Text, Length);
	Intern(Text, Length);
}

// Takes the number already in plus-one form and does not split the text, so ("Item", 6) equals
// "Item_5", while ("Item_5", 0) keeps the whole text as its base.
FName::FName(const char* Text, int32 InNumber)
	: Number(InNumber > 0 ? InNumber : 0)
{
	if (Text && *Text)
	{
		Intern(Text, std::char_traits<char>::length(Text));
	}
}

FString FName::ToString() const
{
	const std::string& Base = GetTable().DisplayTexts[DisplayIndex];
	if (Number == 0)
	{
		return FString(Base);
	}
	std::string Out;
	Out.reserve(Base.size() + 12);
	Out += Base;
	AppendNumber(Out, Number);
	return FString(std::move(Out));
}

void FName::AppendString(FString& Out) const
{
	std::string& Data = Out.GetCharArray();
	Data += GetTable().DisplayTexts[DisplayIndex];
	if (Number != 0)
	{
		AppendNumber(Data, Number);
	}
}

const char* FName::GetPlainNameString() const
{
	FNameTable& Table = GetTable();
	if (Number == 0)
	{
		return Table.DisplayTexts[DisplayIndex].c_str();
	}
	// The display index fills the high half and the number the low half, so no two pairs share a
	// key.
	const uint64 Key = (static_cast<uint64>(DisplayIndex) << 32) | static_cast<uint32>(Number);
	auto Found = Table.NumberedTexts.find(Key);
	if (Found == Table.NumberedTexts.end())
	{
		Found = Table.NumberedTexts.emplace(Key, ToString().ToStdString()).first;
	}
	return Found->second.c_str();
}

bool FName::IsEqual(const FName& Other, ESearchCase Case) const
{
	if (Number != Other.Number)
	{
		return false;
	}
	return Case == ESearchCase::IgnoreCase ? ComparisonIndex == Other.ComparisonIndex : DisplayIndex == Other.DisplayIndex;
}

const FName NAME_GameSession("GameSession");
const FName NAME_GamePort("GamePort");
const FName NAME_GameNetDriver("GameNetDriver");
const FName NAME_PendingNetDriver("PendingNetDriver");
const FName NAME_BeaconNetDriver("BeaconNetDriver");
