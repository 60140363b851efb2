/*
 * Checks names that remember their spelling but compare without case, and that split a trailing
 * number from the text. Table rows list a text with the base and number expected from it, and the
 * loop tests conversion, equality and hashing in both directions. Map lookups then show that
 * equality and hash agree when names serve as keys.
 */
#include "Containers/Map.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

TEST(FName, KeepsCaseButComparesWithoutIt)
{
	const FName Mixed("OnlineBackend");
	const FName Upper("ONLINEBACKEND");
	EXPECT_EQ(Mixed, Upper);
	// Equal names must hash alike, or the map lookup below would miss "EPIC".
	EXPECT_EQ(GetTypeHash(Mixed), GetTypeHash(Upper));
	EXPECT_EQ(Mixed.ToString().ToStdString(), "OnlineBackend");
	// Equality does not merge spellings: the second name keeps its own, although an equal one was
	// created first.
	EXPECT_EQ(Upper.ToString().ToStdString(), "ONLINEBACKEND");
	EXPECT_STREQ(Upper.GetPlainNameString(), "ONLINEBACKEND");
	EXPECT_TRUE(Mixed.IsEqual(Upper, ESearchCase::IgnoreCase));
	EXPECT_FALSE(Mixed.IsEqual(Upper, ESearchCase::CaseSensitive));
	EXPECT_TRUE(Mixed.IsEqual(FName("OnlineBackend"), ESearchCase::CaseSensitive));
	EXPECT_NE(Mixed, FName("OnlineBackends"));

	TMap<FName, int32> Map;
	Map.Add(FName("Epic"), 1);
	EXPECT_EQ(Map.FindRef(FName("EPIC")), 1);
}

TEST(FName, NoneIsTheEmptyName)
{
	EXPECT_TRUE(FName().IsNone());
	EXPECT_TRUE(FName("").IsNone());
	// The cast names the intended pointer type; null is treated like the empty name.
	EXPECT_TRUE(FName(static_cast<const char*>(nullptr)).IsNone());
	EXPECT_TRUE(FName("None").IsNone());
	EXPECT_TRUE(FName("none").IsNone());
	EXPECT_EQ(NAME_None, FName());
	EXPECT_EQ(NAME_None.ToString().ToStdString(), "None");
	EXPECT_FALSE(FName("Steam").IsNone());
}

TEST(FName, EngineNamesAndConversions)
{
	EXPECT_EQ(NAME_GameSession.ToString().ToStdString(), "GameSession");
	EXPECT_EQ(NAME_GamePort.ToString().ToStdString(), "GamePort");
	EXPECT_EQ(NAME_GameNetDriver.ToString().ToStdString(), "GameNetDriver");
	EXPECT_EQ(FName(FString("gamesession")), NAME_GameSession);
	FString Out;
	FName("Null").ToString(Out);
	EXPECT_EQ(Out.ToStdString(), "Null");
	EXPECT_EQ(LexToString(FName("Epic")).ToStdString(), "Epic");
	EXPECT_TRUE(FName("Alpha").LexicalLess(FName("beta")));
}

TEST(FName, KeepsATrailingNumberApartFromTheText)
{
	struct FCase
	{
		const char* Text;
		const char* Base;
		int32 Number;
	};
	// The stored number is the written one plus one, so 0 can mean "no number": "_12" gives 13 and
	// "_0" gives 1. Text that a number could not reproduce stays whole, such as "Name_012" with
	// its leading zero. "Name_2147483646" still fits as 2147483647, the largest int32, while one
	// more would overflow and remains text.
	const FCase Cases[] = {
		{"Texture2D_12", "Texture2D", 13},
		{"Texture2D_0", "Texture2D", 1},
		{"Name_012", "Name_012", 0},
		{"Name_00", "Name_00", 0},
		{"_12", "_12", 0},
		{"Name_", "Name_", 0},
		{"Name12", "Name12", 0},
		{"Name_1_2", "Name_1", 3},
		{"Name_2147483646", "Name", 2147483647},
		{"Name_2147483647", "Name_2147483647", 0},
		{"Name_99999999999", "Name_99999999999", 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		const FName Name(Case.Text);
		EXPECT_EQ(Name.GetNumber(), Case.Number);
		EXPECT_EQ(Name.ToString().ToStdString(), Case.Text);
		EXPECT_STREQ(Name.GetPlainNameString(), Case.Text);
		EXPECT_EQ(Name, FName(Case.Base, Case.Number));
		EXPECT_EQ(GetTypeHash(Name), GetTypeHash(FName(Case.Base, Case.Number)));
		// The comparison index covers the text alone, so it matches the base without a number.
		EXPECT_EQ(Name.GetComparisonIndex(), FName(Case.Base, 0).GetComparisonIndex());
		EXPECT_EQ(FName(Name.ToString()), Name);
		FString Appended("x:");
		Name.AppendString(Appended);
		EXPECT_EQ(Appended.ToStdString(), std::string("x:") + Case.Text);
	}
}

TEST(FName, NumberedNamesCompareByTextAndNumber)
{
	const FName Mixed("Avatar_3");
	EXPECT_EQ(Mixed, FName("AVATAR_3"));
	EXPECT_TRUE(Mixed.IsEqual(FName("AVATAR_3"), ESearchCase::IgnoreCase));
	EXPECT_FALSE(Mixed.IsEqual(FName("AVATAR_3"), ESearchCase::CaseSensitive));
	// "Avatar_3" and ("Avatar", 4) are the same name because of the offset of one.
	EXPECT_TRUE(Mixed.IsEqual(FName("Avatar", 4), ESearchCase::CaseSensitive));
	EXPECT_NE(Mixed, FName("Avatar_4"));
	EXPECT_NE(Mixed, FName("Avatar"));
	// "Avatar_03" keeps its digits as text and so has a different base.
	EXPECT_NE(FName("Avatar_03"), FName("Avatar_3"));
	EXPECT_EQ(FName(FName("Avatar"), 4), Mixed);
	// "_0" is stored as number 1, and a name with a number is not None even on the base "None".
	EXPECT_FALSE(FName("None_0").IsNone());
	EXPECT_TRUE(FName("None", 0).IsNone());

	TMap<FName, int32> Map;
	Map.Add(FName("Avatar", 4), 1);
	Map.Add(FName("Avatar", 5), 2);
	// The text "avatar_3" becomes number 4 and finds the first entry, "avatar_4" the second.
	EXPECT_EQ(Map.FindRef(FName("avatar_3")), 1);
	EXPECT_EQ(Map.FindRef(FName("avatar_4")), 2);
	// Without a number the key is a third name, which was never added.
	EXPECT_EQ(Map.Find(FName("avatar")), nullptr);
}
