/*
 * Checks that an optional value can be set, reset, compared and read with a fallback, and that
 * reading an unset one fails an assertion.
 */
#include "Containers/String.h"
#include "Misc/Optional.h"

#include <gtest/gtest.h>

TEST(TOptional, SetResetAndDefaults)
{
	TOptional<int32> Value;
	EXPECT_FALSE(Value.IsSet());
	EXPECT_EQ(Value.Get(4), 4);
	EXPECT_EQ(Value.GetPtrOrNull(), nullptr);
	Value = 7;
	EXPECT_TRUE(Value);
	EXPECT_EQ(*Value, 7);
	EXPECT_EQ(Value.Get(4), 7);
	Value.Reset();
	EXPECT_TRUE(Value == TOptional<int32>(NullOpt));

	TOptional<FString> Text;
	Text.Emplace("abc");
	EXPECT_EQ(Text->Len(), 3);
	// Comparison uses the held type's equality, which for FString ignores case.
	EXPECT_TRUE(Text == TOptional<FString>(FString("ABC")));
}

TEST(TOptionalDeathTest, ReadingAnUnsetValueIsAnInvariantFailure)
{
	TOptional<int32> Value;
	EXPECT_DEATH((void)Value.GetValue(), "Assertion failed");
}
