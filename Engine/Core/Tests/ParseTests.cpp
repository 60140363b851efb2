/*
 * Runs the command-line parser over tables of input text and expected results. Param looks for
 * whole switches, Value and Bool read what follows a key, Token and Command consume words from the
 * front by moving the caller's pointer. Two rules recur: matching ignores case, and quoted text is
 * not searched for keys or switches. Outputs are given a starting value where a failed lookup must
 * leave them alone.
 */
#include "Misc/Parse.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

TEST(FParse, ParamMatchesWholeSwitches)
{
	struct FCase
	{
		const char* Stream;
		const char* Param;
		bool bExpected;
	};
	// A switch needs "-" or "/" at the start of a word and must end with that word, so "x-log",
	// "-logfile" and "-log=1" do not match. The searched name may carry its own dash.
	const FCase Cases[] = {
		{"-log", "log", true},
		{"game.exe -LOG -nosteam", "log", true},
		{"game.exe /log", "log", true},
		{"-nosteam -log", "-log", true},
		{"-logfile", "log", false},
		{"-log=1", "log", false},
		{"x-log", "log", false},
		{"log", "log", false},
		{"-Msg=\"-log\"", "log", false},
		{"-Msg=\"a b\" -log", "log", true},
		{"", "log", false},
		{"-log", "", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(::testing::Message() << Case.Stream << " / " << Case.Param);
		EXPECT_EQ(FParse::Param(Case.Stream, Case.Param), Case.bExpected);
	}
	EXPECT_FALSE(FParse::Param(nullptr, "log"));
}

TEST(FParse, StringValues)
{
	struct FCase
	{
		const char* Stream;
		const char* Match;
		bool bFound;
		const char* Expected;
	};
	// The key must start a word, so "MyName=" is passed over. An unquoted value ends at a space,
	// comma or closing parenthesis but runs on through "?"; a quoted one may contain spaces and
	// tolerates a missing end quote. A key with nothing behind it is found with an empty value.
	const FCase Cases[] = {
		{"-Port=7777 -Name=Host", "name=", true, "Host"},
		{"?Map=Lobby?Listen", "Map=", true, "Lobby?Listen"},
		{"-Name=\"Big Host\" -x", "Name=", true, "Big Host"},
		{"-Name=\"unterminated", "Name=", true, "unterminated"},
		{"(Key=A,Other=B)", "Key=", true, "A"},
		{"(Key=A,Other=B)", "Other=", true, "B"},
		{"-MyName=Wrong -Name=Right", "Name=", true, "Right"},
		{"-Msg=\"Name=Inside\" -Name=Outside", "Name=", true, "Outside"},
		{"-Name=", "Name=", true, ""},
		{"-Name= spaced", "Name=", true, ""},
		{"-Other=1", "Name=", false, "unchanged"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(::testing::Message() << Case.Stream << " / " << Case.Match);
		// Shows in the last row that a missing key leaves the output as it was.
		FString Value("unchanged");
		EXPECT_EQ(FParse::Value(Case.Stream, Case.Match, Value), Case.bFound);
		EXPECT_EQ(Value.ToStdString(), Case.Expected);
	}

	FString Whole;
	// With false, commas and parentheses belong to the value, and the space still ends it.
	EXPECT_TRUE(FParse::Value("Key=a,b)c d", "Key=", Whole, false));
	EXPECT_EQ(Whole.ToStdString(), "a,b)c");
	FName Name;
	EXPECT_TRUE(FParse::Value("-Backend=Epic", "backend=", Name));
	EXPECT_EQ(Name, FName("Epic"));
}

TEST(FParse, NumericValuesReadTheLeadingNumber)
{
	struct FCase
	{
		const char* Stream;
		const char* Match;
		bool bFound;
		int64 Expected;
	};
	// Being found and being numeric are separate: "abc" is found and gives 0, "12abc" gives 12. A
	// key given without "=" may be followed by spaces, but "+connect_lobby=123" gives 0 because
	// the rest begins with "=".
	const FCase Cases[] = {
		{"+connect_lobby 123", "+connect_lobby", true, 123},
		{"-game +CONNECT_LOBBY   456 -x", "+connect_lobby", true, 456},
		{"+connect_lobby=123", "+connect_lobby", true, 0},
		{"-Port=7777", "Port=", true, 7777},
		{"-Port=12abc", "Port=", true, 12},
		{"-Port=abc", "Port=", true, 0},
		{"-Port=-5", "Port=", true, -5},
		{"-NoPort", "Port=", false, 99},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(::testing::Message() << Case.Stream << " / " << Case.Match);
		// 99 is no row's parsed number, so it survives only when nothing was written.
		int32 Int = 99;
		int64 Int64 = 99;
		EXPECT_EQ(FParse::Value(Case.Stream, Case.Match, Int), Case.bFound);
		EXPECT_EQ(FParse::Value(Case.Stream, Case.Match, Int64), Case.bFound);
		EXPECT_EQ(Int, static_cast<int32>(Case.Expected));
		EXPECT_EQ(Int64, Case.Expected);
	}

	uint64 Lobby = 1;
	// The largest uint64 does not fit a signed type, so this overload has to parse unsigned.
	EXPECT_TRUE(FParse::Value("+connect_lobby 18446744073709551615", "+connect_lobby", Lobby));
	EXPECT_EQ(Lobby, UINT64_MAX);
	EXPECT_TRUE(FParse::Value("-Id=-5", "Id=", Lobby));
	// A negative number becomes 0 instead of wrapping to a huge value.
	EXPECT_EQ(Lobby, 0u);
	uint32 Small = 1;
	EXPECT_TRUE(FParse::Value("-Id=42", "Id=", Small));
	EXPECT_EQ(Small, 42u);
	float Scale = 0.0f;
	EXPECT_TRUE(FParse::Value("-Scale=0.5x", "Scale=", Scale));
	EXPECT_FLOAT_EQ(Scale, 0.5f);
	double Precise = 0.0;
	EXPECT_TRUE(FParse::Value("-Scale=2.25", "SCALE=", Precise));
	EXPECT_DOUBLE_EQ(Precise, 2.25);
}

TEST(FParse, BoolValues)
{
	struct FCase
	{
		const char* Stream;
		bool bFound;
		bool bExpected;
	};
	const FCase Cases[] = {
		{"-Crossplay=On", true, true},
		{"-Crossplay=true", true, true},
		{"-Crossplay=1", true, true},
		{"-Crossplay=YES", true, true},
		{"-Crossplay=off", true, false},
		{"-Crossplay=False", true, false},
		{"-Crossplay=0", true, false},
		{"-Crossplay=maybe", false, true},
		{"-Other=1", false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Stream);
		// Starts as true, so the "off" rows prove a write and the unrecognised "maybe" proves that
		// none happened.
		bool bValue = true;
		EXPECT_EQ(FParse::Bool(Case.Stream, "Crossplay=", bValue), Case.bFound);
		EXPECT_EQ(bValue, Case.bExpected);
	}
}

TEST(FParse, TokensSplitOnSpacesAndGroupQuotes)
{
	struct FCase
	{
		const char* Stream;
		bool bUseEscape;
		std::vector<std::string> Tokens;
	};
	// Quotes that open a token are stripped, while quotes inside one group the spaces and stay.
	// With escapes on, a backslash protects a quote or another backslash; with them off, it is
	// plain text and the next quote closes the token, which splits the sixth row into two. Empty
	// quotes still make a token.
	const FCase Cases[] = {
		{"  alpha beta\tgamma  ", false, {"alpha", "beta", "gamma"}},
		{"\"quoted token\" next", false, {"quoted token", "next"}},
		{"-Name=\"A B\" tail", false, {"-Name=\"A B\"", "tail"}},
		{"\"say \\\"hi\\\"\" x", true, {"say \"hi\"", "x"}},
		{"\"a\\\\b\"", true, {"a\\b"}},
		{"\"say \\\"hi", false, {"say \\", "hi"}},
		{"\"\" after", false, {"", "after"}},
		{"\"open", false, {"open"}},
		{"", false, {}},
		{"   ", false, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Stream);
		// Token advances this pointer, so a local copy keeps the table unchanged.
		const char* Stream = Case.Stream;
		std::vector<std::string> Tokens;
		FString Token;
		// The return value ends the loop, not an empty token, which is a valid result.
		while (FParse::Token(Stream, Token, Case.bUseEscape))
		{
			Tokens.push_back(Token.ToStdString());
		}
		EXPECT_EQ(Tokens, Case.Tokens);
		EXPECT_EQ(*Stream, '\0');
	}

	// The lobby id after a switch, as a game reads it from its command line.
	const char* CommandLine = "-game +connect_lobby 90071992547409930 -log";
	// Find points at the start of the match, and 14 is the length of "+CONNECT_LOBBY". Token then
	// skips the space in front of the id.
	const char* After = FParse::Find(CommandLine, "+CONNECT_LOBBY") + 14;
	EXPECT_EQ(FParse::Token(After, false).ToStdString(), "90071992547409930");
	EXPECT_EQ(FParse::Find(CommandLine, "missing"), nullptr);
	EXPECT_EQ(FParse::Find("\"+connect_lobby 1\"", "+connect_lobby"), nullptr);
}

TEST(FParse, CommandConsumesAWordAtTheStart)
{
	const char* Stream = "  Online.Refresh   all now";
	// "Online" is only the beginning of the word "Online.Refresh", and the failed attempt leaves
	// that word for the next call.
	EXPECT_FALSE(FParse::Command(&Stream, "Online"));
	EXPECT_TRUE(FParse::Command(&Stream, "online.refresh"));
	// The spaces after the command are consumed too, so the next command starts directly.
	EXPECT_STREQ(Stream, "all now");
	// "now" occurs later in the text, but only the first word is compared.
	EXPECT_FALSE(FParse::Command(&Stream, "now"));
	EXPECT_TRUE(FParse::Command(&Stream, "ALL"));
	EXPECT_STREQ(Stream, "now");
}
