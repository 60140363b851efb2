/*
 * Checks the exact text SummarizeArgument gives for arguments of many types, with string content
 * shown or hidden. The table calls Summary for each value while it is built, and the loop then
 * compares the finished strings.
 */
#include "ObjectTestTypes.h"

#include "UObject/RemoteCallSummary.h"

namespace
{
	// Taking const auto& keeps the argument's exact type, so int8(-7) arrives as an int8 and not
	// as an int.
	FString Summary(const auto& Value, bool bShowText)
	{
		UE::Net::FArgumentSummaryOptions Options;
		Options.bShowText = bShowText;
		return UE::Net::SummarizeArgument(Value, Options);
	}
}

// What a trace of remote calls may print: values, never a byte array's content, text only when
// the caller says it is public, and no field of a structure that could hold anything.
TEST(RemoteCallSummary, ShowsValuesAndHidesBytesAndPrivateText)
{
	FTestShape Shape;
	Shape.Label = "secret";
	Shape.Tags = {FString("secret")};
	Shape.Color = ETestColor::Blue;
	// Ten elements are two more than the summary prints, which gives the "... 2 more" ending.
	TArray<int32> Many;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		Many.Add(Index);
	}
	struct FCase
	{
		const char* Name;
		FString Actual;
		FString Expected;
	};
	// An enum passed on its own prints its number, 5, but as a field of a structure its name,
	// Blue. Public text is quoted and escaped, while Origin, Points and Tags stay <data> even when
	// text may be shown.
	const FCase Cases[] = {
		{"numbers and names", Summary(true, false) + " " + Summary(int8(-7), false) + " " + Summary(uint64(18446744073709551615ull), false) + " " + Summary(ETestColor::Blue, false) + " " + Summary(FName("Duel"), false),
			"true -7 18446744073709551615 5 Duel"},
		{"text", Summary(FString("hunter2"), false), "<7 chars>"},
		{"public text", Summary(FString("PSN://01\"x"), true), "\"PSN://01\\\"x\""},
		{"bytes, even where text is public", Summary(TArray<uint8>({1, 2, 3}), true) + " " + Summary(TArray<uint8>({9}), true), "<3 bytes> <1 byte>"},
		{"a time", Summary(FDateTime(2026, 1, 1, 12, 30, 5), false), "2026-01-01T12:30:05.000Z"},
		{"an array, cut after eight", Summary(Many, false), "[0, 1, 2, 3, 4, 5, 6, 7, ... 2 more]"},
		{"an array of text", Summary(TArray<FString>({FString("a"), FString("bc")}), false), "[<1 chars>, <2 chars>]"},
		{"no object", Summary(static_cast<UTestDefinition*>(nullptr), false), "null"},
		{"a structure", Summary(Shape, false), "(Label=<6 chars>, Origin=<data>, Points=<data>, Tags=<data>, Color=Blue)"},
		{"a structure with public text", Summary(Shape, true), "(Label=\"secret\", Origin=<data>, Points=<data>, Tags=<data>, Color=Blue)"},
		{"anything else", Summary(std::pair<int, int>(1, 2), true), "<data>"},
	};
	for (const FCase& Case : Cases)
	{
		// Covers only the comparison, since the summaries were made earlier, with the table.
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Case.Actual, Case.Expected);
	}
}
