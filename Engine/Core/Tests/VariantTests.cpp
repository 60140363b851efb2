/*
 * Checks a value holder that stores a type tag beside the value's serialized bytes. Building a
 * variant writes the value into bytes, and GetValue reads them back. Equality needs the same tag
 * as well as the same bytes. Asking for a different type fails an assertion, whereas damaged bytes
 * under the right type read as an empty value.
 */
#include "Misc/Variant.h"

#include <gtest/gtest.h>

namespace
{
	// Passing the value alone lets the constructor pick the tag, so this checks that choice along
	// with the stored size and the value read back.
	template <typename T>
	void ExpectRoundTrip(const T& Value, EVariantTypes Type, int32 Size)
	{
		const FVariant Variant(Value);
		EXPECT_EQ(Variant.GetType(), Type);
		EXPECT_EQ(Variant.GetSize(), Size);
		EXPECT_FALSE(Variant.IsEmpty());
		EXPECT_TRUE(Variant.GetValue<T>() == Value);
	}
}

TEST(FVariant, HoldsEachTypeAsItsArchiveBytes)
{
	// The size is that of the archived form, not of the C++ type: a bool takes 4 bytes.
	ExpectRoundTrip(true, EVariantTypes::Bool, 4);
	ExpectRoundTrip(int8(-5), EVariantTypes::Int8, 1);
	ExpectRoundTrip(int16(-300), EVariantTypes::Int16, 2);
	ExpectRoundTrip(int32(123456), EVariantTypes::Int32, 4);
	ExpectRoundTrip(int64(-9000000000), EVariantTypes::Int64, 8);
	ExpectRoundTrip(uint8(250), EVariantTypes::UInt8, 1);
	ExpectRoundTrip(uint16(60000), EVariantTypes::UInt16, 2);
	ExpectRoundTrip(uint32(4000000000u), EVariantTypes::UInt32, 4);
	ExpectRoundTrip(uint64(UINT64_MAX), EVariantTypes::UInt64, 8);
	ExpectRoundTrip(1.25f, EVariantTypes::Float, 4);
	ExpectRoundTrip(2.5, EVariantTypes::Double, 8);
	// An empty string already takes 4 bytes, so the size covers more than the characters: the 7
	// letters of "Offline" take 12.
	ExpectRoundTrip(FString("Offline"), EVariantTypes::String, 12);
	ExpectRoundTrip(FString(), EVariantTypes::String, 4);
	ExpectRoundTrip(FName("Steam"), EVariantTypes::Name, 10);
	ExpectRoundTrip(FDateTime(2026, 1, 1), EVariantTypes::DateTime, 8);
	ExpectRoundTrip(FTimespan::FromSeconds(3.0), EVariantTypes::Timespan, 8);
	ExpectRoundTrip(TArray<uint8>{1, 2, 3}, EVariantTypes::ByteArray, 3);
}

TEST(FVariant, StringVariantIsExactlyWhatAMemoryWriterWrites)
{
	FString Message("Errors.NotFound");
	TArray<uint8> Written;
	FMemoryWriter Writer(Written);
	Writer << Message;

	const FVariant FromString(Message);
	const FVariant FromLiteral("Errors.NotFound");
	EXPECT_EQ(FromString.GetBytes(), Written);
	EXPECT_TRUE(FromString == FromLiteral);
	EXPECT_EQ(FromLiteral.GetValue<FString>().ToStdString(), "Errors.NotFound");

	// A byte array is kept as it is, not framed.
	const FVariant Raw(Written);
	EXPECT_EQ(Raw.GetType(), EVariantTypes::ByteArray);
	EXPECT_EQ(Raw.GetBytes(), Written);
	// The bytes are the same on both sides, and only the tag tells them apart.
	EXPECT_FALSE(Raw == FromString);
}

TEST(FVariant, EmptyAssignmentAndEquality)
{
	FVariant Variant;
	EXPECT_TRUE(Variant.IsEmpty());
	EXPECT_EQ(Variant.GetType(), EVariantTypes::Empty);
	EXPECT_TRUE(Variant == FVariant());
	Variant = int32(1);
	EXPECT_EQ(Variant.GetType(), EVariantTypes::Int32);
	// int32 and uint32 both store 1 in four bytes, but they are different types and so not equal.
	EXPECT_FALSE(Variant == FVariant(uint32(1)));
	Variant = "text";
	EXPECT_EQ(Variant.GetValue<FString>().ToStdString(), "text");
	Variant.Empty();
	EXPECT_TRUE(Variant == FVariant());
	EXPECT_STREQ(LexToString(EVariantTypes::String), "String");
}

TEST(FVariant, TravelsThroughAnArchive)
{
	TArray<uint8> Bytes;
	{
		FMemoryWriter Writer(Bytes);
		FVariant Text("payload");
		FVariant Empty;
		Writer << Text << Empty;
	}
	FMemoryReader Reader(Bytes);
	FVariant Text;
	// It starts out filled so that the check below proves that reading an empty variant clears the
	// old value.
	FVariant Empty(int32(3));
	Reader << Text << Empty;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(Text.GetValue<FString>().ToStdString(), "payload");
	EXPECT_TRUE(Empty.IsEmpty());
}

TEST(FVariant, CorruptBytesReadAsZero)
{
	// Bytes from outside that claim a type but hold too little for it.
	TArray<uint8> Bytes{12, 0, 0, 0, 2, 0, 0, 0, 7, 7};
	FMemoryReader Reader(Bytes);
	FVariant Variant;
	Reader << Variant;
	// Reading the variant itself succeeds. The shortfall shows only when GetValue decodes the
	// bytes, and then as an empty string, not a failure.
	ASSERT_FALSE(Reader.IsError());
	ASSERT_EQ(Variant.GetType(), EVariantTypes::String);
	EXPECT_TRUE(Variant.GetValue<FString>().IsEmpty());
}

TEST(FVariantDeathTest, ReadingAnotherTypeIsAnInvariantFailure)
{
	const FVariant Variant(int32(1));
	EXPECT_DEATH((void)Variant.GetValue<FString>(), "Assertion failed");
}
