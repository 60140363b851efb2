/*
 * Checks the difference between two kinds of sameness in texts: IdenticalTo asks for a shared
 * body, EqualTo compares the displayed characters. Copies share a body, and so do localized texts
 * with the same namespace and key, while each FromString call makes a new one.
 */
#include "Internationalization/Text.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

TEST(FText, CopiesAreIdenticalSeparateTextsAreNot)
{
	const FText Original = FText::FromString("Offline");
	const FText Copy = Original;
	const FText Separate = FText::FromString("Offline");
	EXPECT_TRUE(Copy.IdenticalTo(Original));
	EXPECT_FALSE(Separate.IdenticalTo(Original));
	EXPECT_TRUE(Separate.EqualTo(Original));
	// Unlike FString equality, this comparison respects case.
	EXPECT_FALSE(FText::FromString("offline").EqualTo(Original));
	EXPECT_EQ(Original.ToString().ToStdString(), "Offline");
}

TEST(FText, LocalizedTextsShareTheirBodyByNamespaceAndKey)
{
	const FText A = NSLOCTEXT("OnlineIntegration", "Offline", "Offline");
	const FText B = NSLOCTEXT("OnlineIntegration", "Offline", "Offline");
	const FText OtherKey = NSLOCTEXT("OnlineIntegration", "Offline2", "Offline");
	EXPECT_TRUE(A.IdenticalTo(B));
	// Same words under another key: equal, but not identical.
	EXPECT_FALSE(A.IdenticalTo(OtherKey));
	EXPECT_TRUE(A.EqualTo(OtherKey));
	EXPECT_EQ(A.GetNamespace().ToStdString(), "OnlineIntegration");
	EXPECT_EQ(A.GetKey().ToStdString(), "Offline");
	EXPECT_TRUE(FText::FromString("x").GetKey().IsEmpty());
}

TEST(FText, EmptyTextsAreOneBody)
{
	EXPECT_TRUE(FText().IsEmpty());
	EXPECT_TRUE(FText().IdenticalTo(FText::GetEmpty()));
	EXPECT_TRUE(FText().IdenticalTo(FText()));
	// Being empty is not enough to share the common empty body.
	EXPECT_FALSE(FText::FromString("").IdenticalTo(FText()));
	EXPECT_TRUE(FText::FromString("").IsEmpty());
}

TEST(FText, FormatsOrderedArguments)
{
	const FText Result = FText::Format(INVTEXT("{1} joined {0} ({1})"), {FText::FromString("Lobby"), FText::FromName(FName("Player"))});
	EXPECT_EQ(Result.ToString().ToStdString(), "Player joined Lobby (Player)");
	// A placeholder without a matching argument stays in the output as written.
	EXPECT_EQ(FText::Format(INVTEXT("{0}{2}"), {FText::AsNumber(7)}).ToString().ToStdString(), "7{2}");
}
