#include "Containers/Map.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

TEST(FName, KeepsCaseButComparesWithoutIt)
{
	const FName Mixed("OnlineBackend");
	const FName Upper("ONLINEBACKEND");
	EXPECT_EQ(Mixed, Upper);
	EXPECT_EQ(GetTypeHash(Mixed), GetTypeHash(Upper));
	EXPECT_EQ(Mixed.ToString().ToStdString(), "OnlineBackend");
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
