/*
 * Checks the binary archive format from both sides. One test writes a value of each supported kind
 * to memory and reads them back in the same order; the other compares written bytes with a fixed
 * layout. The first would still pass if writer and reader changed together, which is what the
 * second catches.
 */
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "Serialization/Archive.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FArchive, RoundTripsEveryBasicType)
{
	TArray<uint8> Bytes;
	{
		FMemoryWriter Writer(Bytes);
		EXPECT_TRUE(Writer.IsSaving());
		EXPECT_FALSE(Writer.IsLoading());
		int8 I8 = -8;
		uint8 U8 = 200;
		int16 I16 = -16000;
		uint16 U16 = 65000;
		int32 I32 = -2000000000;
		uint32 U32 = 4000000000u;
		int64 I64 = INT64_MIN;
		uint64 U64 = UINT64_MAX;
		float F = 0.1f;
		double D = -1e300;
		bool bTrue = true;
		bool bFalse = false;
		FString Text("h\xC3\xA9llo");
		FString Empty;
		FName Name("GameSession");
		FDateTime Date(2026, 1, 1, 12, 0, 0);
		FTimespan Span = FTimespan::FromSeconds(1.5);
		TArray<int32> Numbers{1, -2, 3};
		TArray<FString> Words{"a", "", "ccc"};
		// Its elements are arrays, so this takes the element-by-element path, with an empty one in
		// the middle.
		TArray<TArray<uint8>> Nested{{1, 2}, {}, {3}};
		Writer << I8 << U8 << I16 << U16 << I32 << U32 << I64 << U64 << F << D << bTrue << bFalse << Text << Empty << Name << Date << Span << Numbers << Words << Nested;
		EXPECT_FALSE(Writer.IsError());
	}

	FMemoryReader Reader(Bytes);
	EXPECT_TRUE(Reader.IsLoading());
	// Each variable starts with something other than the expected value, so a read that leaves it
	// untouched fails below.
	int8 I8 = 0;
	uint8 U8 = 0;
	int16 I16 = 0;
	uint16 U16 = 0;
	int32 I32 = 0;
	uint32 U32 = 0;
	int64 I64 = 0;
	uint64 U64 = 0;
	float F = 0;
	double D = 0;
	bool bTrue = false;
	bool bFalse = true;
	FString Text("x");
	FString Empty("x");
	FName Name;
	FDateTime Date;
	FTimespan Span;
	TArray<int32> Numbers{9};
	TArray<FString> Words;
	TArray<TArray<uint8>> Nested;
	// The stream holds no type tags, so this order has to match the write order exactly.
	Reader << I8 << U8 << I16 << U16 << I32 << U32 << I64 << U64 << F << D << bTrue << bFalse << Text << Empty << Name << Date << Span << Numbers << Words << Nested;
	EXPECT_FALSE(Reader.IsError());
	// Reaching the end without an error shows that reading used exactly as many bytes as writing
	// produced.
	EXPECT_TRUE(Reader.AtEnd());
	EXPECT_EQ(I8, -8);
	EXPECT_EQ(U8, 200);
	EXPECT_EQ(I16, -16000);
	EXPECT_EQ(U16, 65000);
	EXPECT_EQ(I32, -2000000000);
	EXPECT_EQ(U32, 4000000000u);
	EXPECT_EQ(I64, INT64_MIN);
	EXPECT_EQ(U64, UINT64_MAX);
	EXPECT_EQ(F, 0.1f);
	EXPECT_EQ(D, -1e300);
	EXPECT_TRUE(bTrue);
	EXPECT_FALSE(bFalse);
	EXPECT_EQ(Text.ToStdString(), "h\xC3\xA9llo");
	EXPECT_TRUE(Empty.IsEmpty());
	// FName's == ignores letter case, so the spelling is compared explicitly.
	EXPECT_TRUE(Name.IsEqual(FName("GameSession"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Date, FDateTime(2026, 1, 1, 12, 0, 0));
	EXPECT_EQ(Span, FTimespan::FromSeconds(1.5));
	EXPECT_EQ(Numbers, (TArray<int32>{1, -2, 3}));
	EXPECT_EQ(Words, (TArray<FString>{"a", "", "ccc"}));
	EXPECT_EQ(Nested, (TArray<TArray<uint8>>{{1, 2}, {}, {3}}));
}

TEST(FArchive, StringLayoutCountsTheTerminator)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	FString Text("Offline");
	FString Empty;
	bool bValue = true;
	Writer << Text << Empty << bValue;
	// Seven letters plus the terminator give length 8, stored low byte first. The empty string is
	// just a zero length with no NUL, and the bool fills four bytes: 4 + 8 + 4 + 4 = 20.
	const TArray<uint8> Expected{8, 0, 0, 0, 'O', 'f', 'f', 'l', 'i', 'n', 'e', 0, 0, 0, 0, 0, 1, 0, 0, 0};
	EXPECT_EQ(Bytes, Expected);
}
