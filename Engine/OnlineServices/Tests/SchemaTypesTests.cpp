/*
 * Checks the variant that session settings and search filters carry: which type tag a value gets,
 * what the typed getters return, when two variants are equal and how they print. Each test builds
 * its own values and shares nothing with the others.
 */
#include "Online/SchemaTypes.h"

#include <gtest/gtest.h>

using namespace UE::Online;

TEST(FSchemaVariant, TypedGettersAnswerDefaultsForOtherTypes)
{
	const FSchemaVariant Empty;
	const FSchemaVariant Bool(true);
	const FSchemaVariant Int(int64(-7));
	const FSchemaVariant Double(2.5);
	const FSchemaVariant String(TEXT("Epic"));

	EXPECT_EQ(Empty.GetType(), ESchemaAttributeType::None);
	EXPECT_EQ(Bool.GetType(), ESchemaAttributeType::Bool);
	EXPECT_EQ(Int.GetType(), ESchemaAttributeType::Int64);
	EXPECT_EQ(Double.GetType(), ESchemaAttributeType::Double);
	EXPECT_EQ(String.GetType(), ESchemaAttributeType::String);

	EXPECT_TRUE(Bool.GetBoolean());
	EXPECT_EQ(Int.GetInt64(), -7);
	EXPECT_DOUBLE_EQ(Double.GetDouble(), 2.5);
	EXPECT_EQ(String.GetString(), FString("Epic"));

	// Asking for another type is no error and converts nothing: the Int64 -7 read through
	// GetDouble gives 0.0, and true read through GetInt64 gives 0, not 1.
	EXPECT_FALSE(String.GetBoolean());
	EXPECT_EQ(Bool.GetInt64(), 0);
	EXPECT_DOUBLE_EQ(Int.GetDouble(), 0.0);
	EXPECT_TRUE(Double.GetString().IsEmpty());
	EXPECT_TRUE(Empty.GetString().IsEmpty());
}

TEST(FSchemaVariant, IntegersOfAnyWidthAreInt64AndTextIsNeverBool)
{
	EXPECT_EQ(FSchemaVariant(int32(3)).GetType(), ESchemaAttributeType::Int64);
	EXPECT_EQ(FSchemaVariant(uint8(3)).GetInt64(), 3);
	// A string literal decays to a pointer, and C++ prefers the built-in conversion from pointer
	// to bool over a user-defined one to a string class. A plain set of constructors would make
	// this a Bool.
	EXPECT_EQ(FSchemaVariant("x").GetType(), ESchemaAttributeType::String);

	FSchemaVariant Value;
	Value.Set(int32(4));
	EXPECT_EQ(Value.GetInt64(), 4);
	Value.Set(FString("four"));
	EXPECT_EQ(Value.GetString(), FString("four"));
	Value.Reset();
	EXPECT_TRUE(Value.IsEmpty());
}

TEST(FSchemaVariant, EqualityNeedsSameTypeAndExactValue)
{
	EXPECT_EQ(FSchemaVariant(int64(1)), FSchemaVariant(int64(1)));
	// All three hold a one of some kind, but differing type tags already make them unequal.
	EXPECT_FALSE(FSchemaVariant(int64(1)) == FSchemaVariant(1.0));
	EXPECT_FALSE(FSchemaVariant(int64(1)) == FSchemaVariant(true));
	EXPECT_FALSE(FSchemaVariant("Epic") == FSchemaVariant("epic"));
	EXPECT_EQ(FSchemaVariant(), FSchemaVariant());
}

TEST(FSchemaVariant, LogStringShowsTypeAndValue)
{
	EXPECT_EQ(FSchemaVariant(true).ToLogString(), FString("Bool:true"));
	EXPECT_EQ(FSchemaVariant(int64(5)).ToLogString(), FString("Int64:5"));
	EXPECT_EQ(FSchemaVariant("abc").ToLogString(), FString("String:abc"));
	EXPECT_EQ(FSchemaVariant().ToLogString(), FString("None"));
}
