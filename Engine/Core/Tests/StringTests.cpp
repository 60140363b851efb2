/*
 * Checks the string type together with its number, boolean, hex and conversion helpers.
 * Comparison, search and replacement ignore case unless told otherwise, which is why expected
 * texts are compared through ToStdString. Tables of cases drive the parsing tests, and
 * SCOPED_TRACE names the failing input.
 */
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"

#include <gtest/gtest.h>

TEST(FString, EqualityAndHashIgnoreCase)
{
	const FString Lower("online.backend");
	const FString Mixed("Online.BACKEND");
	EXPECT_TRUE(Lower == Mixed);
	EXPECT_TRUE(Lower == "ONLINE.backend");
	// Strings that compare equal must hash alike, or a hashed lookup of "EPIC" could miss the key
	// "Epic".
	EXPECT_EQ(GetTypeHash(Lower), GetTypeHash(Mixed));
	EXPECT_FALSE(Lower.Equals(Mixed, ESearchCase::CaseSensitive));
	EXPECT_TRUE(Lower.Equals(Mixed, ESearchCase::IgnoreCase));
	EXPECT_FALSE(FString("abc") == FString("abcd"));

	// Ordering agrees with equality, so a case-only difference sorts as equal.
	EXPECT_FALSE(Lower < Mixed);
	EXPECT_FALSE(Mixed < Lower);
	// Plain byte order would put "Banana" first, since 'B' is 66 and 'a' is 97.
	EXPECT_TRUE(FString("apple") < FString("Banana"));

	TMap<FString, int32> Map;
	Map.Add("Epic", 1);
	ASSERT_NE(Map.Find("EPIC"), nullptr);
	EXPECT_EQ(*Map.Find("epic"), 1);
}

TEST(FString, PrintfFormatsAnyLength)
{
	EXPECT_EQ(FString::Printf("%s=%d", "Port", 7777).ToStdString(), "Port=7777");
	EXPECT_EQ(FString::Printf("%lld", static_cast<long long>(1767225600)).ToStdString(), "1767225600");
	EXPECT_TRUE(FString::Printf("%s", "").IsEmpty());
	const std::string Long(5000, 'x');
	// 5000 characters plus two brackets: long output is not cut off.
	EXPECT_EQ(FString::Printf("[%s]", Long.c_str()).Len(), 5002);
}

TEST(FString, Trims)
{
	struct FCase
	{
		const char* Input;
		const char* Start;
		const char* End;
		const char* Both;
	};
	// An all-blank input trims to nothing from either side, and blanks between words stay.
	const FCase Cases[] = {
		{"", "", "", ""},
		{"   ", "", "", ""},
		{"  a b  ", "a b  ", "  a b", "a b"},
		{"\t\r\nvalue\r\n", "value\r\n", "\t\r\nvalue", "value"},
		{"x", "x", "x", "x"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Input);
		const FString Input(Case.Input);
		EXPECT_EQ(Input.TrimStart().ToStdString(), Case.Start);
		EXPECT_EQ(Input.TrimEnd().ToStdString(), Case.End);
		EXPECT_EQ(Input.TrimStartAndEnd().ToStdString(), Case.Both);
	}

	bool bRemoved = false;
	EXPECT_EQ(FString("\"quoted\"").TrimQuotes(&bRemoved).ToStdString(), "quoted");
	EXPECT_TRUE(bRemoved);
	// Quotes come off only as a pair. With just one, the text stays whole and the flag is reset to
	// false.
	EXPECT_EQ(FString("\"half").TrimQuotes(&bRemoved).ToStdString(), "\"half");
	EXPECT_FALSE(bRemoved);
	// A single quote mark cannot serve as both the opening and the closing one.
	EXPECT_EQ(FString("\"").TrimQuotes(&bRemoved).ToStdString(), "\"");
	EXPECT_FALSE(bRemoved);
}

TEST(FString, ParsesLeadingNumber)
{
	struct FCase
	{
		const char* Text;
		int64 Expected;
	};
	// Parsing skips leading blanks, takes an optional sign and stops at the first character that
	// is no decimal digit. "7.9" therefore gives 7 and "0x1F" gives 0.
	const FCase Cases[] = {
		{"12abc", 12},
		{"abc", 0},
		{"-3", -3},
		{"", 0},
		{"  42", 42},
		{"+5", 5},
		{"7.9", 7},
		{"0x1F", 0},
		{"1767225600", 1767225600},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		// Every expected value fits in 32 bits, so the narrowing cast loses nothing.
		EXPECT_EQ(FCString::Atoi(Case.Text), static_cast<int32>(Case.Expected));
		EXPECT_EQ(FCString::Atoi64(Case.Text), Case.Expected);
	}
	EXPECT_EQ(FCString::Atoi(nullptr), 0);
	// This is 2^53 + 1, which a double cannot hold, so a detour through floating point would
	// return a different number.
	EXPECT_EQ(FCString::Atoi64("9007199254740993"), 9007199254740993LL);
	EXPECT_DOUBLE_EQ(FCString::Atod("1.5x"), 1.5);
	EXPECT_DOUBLE_EQ(FCString::Atod("x1.5"), 0.0);
	EXPECT_FLOAT_EQ(FCString::Atof("-0.25"), -0.25f);
	EXPECT_EQ(FCString::Strtoui64("18446744073709551615", nullptr, 10), UINT64_MAX);
}

TEST(FString, ToBoolReadsEngineWords)
{
	struct FCase
	{
		const char* Text;
		bool bExpected;
	};
	// Words match in any case and with blanks around them, and a nonzero number such as "2" is
	// true. Unknown text is false.
	const FCase Cases[] = {
		{"True", true}, {"true", true}, {"YES", true}, {"on", true}, {"1", true}, {"2", true}, {" true ", true},
		{"False", false}, {"no", false}, {"Off", false}, {"0", false}, {"", false}, {"abc", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		EXPECT_EQ(FCString::ToBool(Case.Text), Case.bExpected);
	}
	EXPECT_FALSE(FCString::ToBool(nullptr));
}

TEST(FString, HexBothWays)
{
	const uint8 Bytes[] = {0x00, 0x0A, 0xBC, 0xFF};
	EXPECT_EQ(BytesToHex(Bytes, 4).ToStdString(), "000ABCFF");
	EXPECT_TRUE(BytesToHex(Bytes, 0).IsEmpty());

	struct FCase
	{
		const char* Hex;
		std::vector<uint8> Expected;
	};
	// One bad digit or blank rejects the whole text: "12G4" yields no bytes, not the 0x12 that
	// came before the error.
	const FCase Cases[] = {
		{"000ABCFF", {0x00, 0x0A, 0xBC, 0xFF}},
		{"000abcff", {0x00, 0x0A, 0xBC, 0xFF}},
		{"aBcD", {0xAB, 0xCD}},
		// An odd count: the first digit alone makes the first byte.
		{"ABC", {0x0A, 0xBC}},
		{"7", {0x07}},
		{"", {}},
		{"zz", {}},
		{"12G4", {}},
		{"12 4", {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Hex);
		// The filler shows up any write beyond the reported count. The longest case writes 4 of
		// the 8 bytes, so Out[Written] stays within the array.
		uint8 Out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
		const int32 Written = HexToBytes(FString(Case.Hex), Out);
		// This must stop the test on a mismatch, because Written is used as a range and an index
		// below.
		ASSERT_EQ(Written, static_cast<int32>(Case.Expected.size()));
		EXPECT_EQ(std::vector<uint8>(Out, Out + Written), Case.Expected);
		EXPECT_EQ(Out[Written], 0xEE) << "wrote past the bytes it reported";
	}
	EXPECT_TRUE(IsHexText("0aF"));
	EXPECT_FALSE(IsHexText(""));
	EXPECT_FALSE(IsHexText("0x"));
}

TEST(FString, SearchesAndSlices)
{
	const FString Text("Epic OnlineBackend");
	EXPECT_EQ(Text.Find("online"), 5);
	EXPECT_EQ(Text.Find("online", ESearchCase::CaseSensitive), INDEX_NONE);
	// The search starts at the end, but the returned index still counts from the front.
	EXPECT_EQ(FString("a.b.c").Find(".", ESearchCase::IgnoreCase, ESearchDir::FromEnd), 3);
	EXPECT_TRUE(Text.StartsWith("EPIC"));
	EXPECT_FALSE(Text.StartsWith("EPIC", ESearchCase::CaseSensitive));
	EXPECT_TRUE(Text.EndsWith("backend"));
	EXPECT_TRUE(Text.Contains("LINEB"));

	FString Left, Right;
	// The split happens at the first separator, so later ones stay in the right half. FromEnd,
	// used below, splits at the last one instead.
	ASSERT_TRUE(FString("Key=Value=More").Split("=", &Left, &Right));
	EXPECT_EQ(Left.ToStdString(), "Key");
	EXPECT_EQ(Right.ToStdString(), "Value=More");
	ASSERT_TRUE(FString("a/b/c").Split("/", &Left, &Right, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
	EXPECT_EQ(Left.ToStdString(), "a/b");
	EXPECT_EQ(Right.ToStdString(), "c");
	EXPECT_FALSE(FString("none").Split("=", &Left, &Right));

	// Slices clamp instead of running off either end.
	EXPECT_EQ(Text.Left(4).ToStdString(), "Epic");
	EXPECT_EQ(Text.Left(100).ToStdString(), Text.ToStdString());
	EXPECT_EQ(Text.Right(7).ToStdString(), "Backend");
	EXPECT_EQ(Text.Mid(5, 6).ToStdString(), "Online");
	// The range covers positions -2 to 1, and only 0 and 1 exist, so two characters come back and
	// not four.
	EXPECT_EQ(Text.Mid(-2, 4).ToStdString(), "Ep");
	EXPECT_TRUE(Text.Mid(50).IsEmpty());
	// The chops name what to remove: 7 of the 18 characters go from the end, leaving 11.
	EXPECT_EQ(Text.LeftChop(7).ToStdString(), "Epic Online");
	EXPECT_EQ(Text.RightChop(5).ToStdString(), "OnlineBackend");

	EXPECT_EQ(FString("a-B-b").Replace("b", "c").ToStdString(), "a-c-c");
	EXPECT_EQ(FString("a-B-b").Replace("b", "c", ESearchCase::CaseSensitive).ToStdString(), "a-B-c");
	FString Inline("xx");
	// The return value is the number of replacements, not the new length.
	EXPECT_EQ(Inline.ReplaceInline("x", "yy"), 2);
	EXPECT_EQ(Inline.ToStdString(), "yyyy");
	// An empty search text matches nothing, so the string is left alone.
	EXPECT_EQ(Inline.ReplaceInline("", "z"), 0);
}

TEST(FString, ParseIntoArrayAndJoin)
{
	TArray<FString> Parts;
	// Empty pieces are dropped by default. Passing false keeps them, including the one after the
	// final comma, which makes 2 pieces into 4.
	EXPECT_EQ(FString("a,,b,").ParseIntoArray(Parts, ","), 2);
	EXPECT_EQ(FString::Join(Parts, "|").ToStdString(), "a|b");
	// Parts still holds the previous result here. The joined text below shows that parsing
	// replaces the contents and does not append.
	EXPECT_EQ(FString("a,,b,").ParseIntoArray(Parts, ",", false), 4);
	EXPECT_EQ(FString::Join(Parts, "|").ToStdString(), "a||b|");
	EXPECT_EQ(FString("").ParseIntoArray(Parts, ","), 0);
	EXPECT_EQ(FString("a::b").ParseIntoArray(Parts, "::"), 2);
}

TEST(FString, NumericTextAndLexConversions)
{
	struct FCase
	{
		const char* Text;
		bool bNumeric;
	};
	// A sign and one decimal point are allowed, but at least one digit is needed and exponents are
	// refused.
	const FCase Cases[] = {{"12", true}, {"-1.5", true}, {"+3", true}, {".5", true}, {"", false}, {"-", false}, {"1.2.3", false}, {"1e3", false}, {"12a", false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		EXPECT_EQ(FString(Case.Text).IsNumeric(), Case.bNumeric);
	}

	EXPECT_EQ(LexToString(true).ToStdString(), "true");
	EXPECT_EQ(LexToString(static_cast<uint64>(UINT64_MAX)).ToStdString(), "18446744073709551615");
	uint64 Big = 0;
	// The value is above the signed 64-bit maximum, so it has to be parsed as unsigned.
	LexFromString(Big, "18446744073709551615");
	EXPECT_EQ(Big, UINT64_MAX);
	bool bValue = false;
	LexFromString(bValue, "Yes");
	EXPECT_TRUE(bValue);
	EXPECT_EQ((FString("Game") / "Config" / "DefaultEngine.ini").ToStdString(), "Game/Config/DefaultEngine.ini");
}
