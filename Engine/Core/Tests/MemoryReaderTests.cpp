/*
 * Feeds short, truncated and contradictory bytes to the reader and checks that it reports an error
 * and leaves an empty or zero value. Targets usually start with another value, so an output left
 * untouched would be noticed. The string helper produces valid records, which the tests then cut
 * short or embed in larger ones.
 */
#include "Misc/Variant.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

namespace
{
	// Copy is needed because Value is const, while the stream operator, which also serves for
	// reading, works on a modifiable operand.
	TArray<uint8> WriteString(const FString& Value)
	{
		TArray<uint8> Bytes;
		FMemoryWriter Writer(Bytes);
		FString Copy = Value;
		Writer << Copy;
		return Bytes;
	}
}

TEST(FMemoryReader, ReadingPastTheEndYieldsZerosAndAnError)
{
	// Two bytes cannot fill an int32, and the result is 0, not a partly read value.
	const TArray<uint8> Bytes{1, 2};
	FMemoryReader Reader(Bytes);
	int32 Value = 77;
	Reader << Value;
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(Value, 0);
	// Once in error everything reads as zero, even bytes that are there.
	Reader.Seek(0);
	uint8 Small = 9;
	Reader << Small;
	EXPECT_EQ(Small, 0);
}

TEST(FMemoryReader, TruncatedOrMalformedInputNeverCrashes)
{
	// The loop below cuts this record at lengths from 0 up to one byte short, so both the length
	// field and the text get truncated.
	const TArray<uint8> Good = WriteString("LastGameSessionUpdateTimestampUTC");
	// Every prefix of a valid record reads as an error and an empty string.
	for (int32 Length = 0; Length < Good.Num(); ++Length)
	{
		SCOPED_TRACE(Length);
		const TArray<uint8> Truncated(Good.GetData(), Length);
		FMemoryReader Reader(Truncated);
		FString Value("x");
		Reader << Value;
		EXPECT_TRUE(Reader.IsError());
		EXPECT_TRUE(Value.IsEmpty());
	}

	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
		bool bError;
		const char* Expected;
	};
	// The first four bytes are the length, lowest byte first: {2, 0, 0, 0} is 2, {0xFF, 0xFF,
	// 0xFF, 0x7F} is 2147483647 and four 0xFF are -1.
	const FCase Cases[] = {
		{"zero length is the empty string", {0, 0, 0, 0}, false, ""},
		{"negative length", {0xFF, 0xFF, 0xFF, 0xFF}, true, ""},
		{"length beyond the bytes", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, true, ""},
		{"missing terminator keeps the text", {2, 0, 0, 0, 'a', 'b'}, false, "ab"},
		{"text stops at an inner NUL", {4, 0, 0, 0, 'a', 0, 'b', 0}, false, "a"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FMemoryReader Reader(Case.Bytes);
		FString Value("x");
		Reader << Value;
		EXPECT_EQ(Reader.IsError(), Case.bError);
		EXPECT_EQ(Value.ToStdString(), Case.Expected);
	}
}

TEST(FMemoryReader, MalformedArraysAndBools)
{
	{
		// Announces 2147483647 elements with three bytes behind them, so the count must be checked
		// against the data before it is used for an allocation.
		const TArray<uint8> Bytes{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
		FMemoryReader Reader(Bytes);
		TArray<int32> Values{5};
		Reader << Values;
		EXPECT_TRUE(Reader.IsError());
		EXPECT_TRUE(Values.IsEmpty());
	}
	{
		// As a signed number this count is -2.
		const TArray<uint8> Bytes{0xFE, 0xFF, 0xFF, 0xFF};
		FMemoryReader Reader(Bytes);
		TArray<FString> Values;
		Reader << Values;
		EXPECT_TRUE(Reader.IsError());
	}
	{
		// Three strings announced, one present.
		TArray<uint8> Bytes{3, 0, 0, 0};
		Bytes.Append(WriteString("only"));
		FMemoryReader Reader(Bytes);
		TArray<FString> Values;
		Reader << Values;
		EXPECT_TRUE(Reader.IsError());
		// The string that could be read is dropped too, so callers do not get a partial array.
		EXPECT_TRUE(Values.IsEmpty());
	}
	{
		// The value 2 is neither 0 nor 1; it counts as malformed, not as true.
		const TArray<uint8> Bytes{2, 0, 0, 0};
		FMemoryReader Reader(Bytes);
		bool bValue = true;
		Reader << bValue;
		EXPECT_TRUE(Reader.IsError());
		EXPECT_FALSE(bValue);
	}
	{
		// A variant from outside: type, then a byte count beyond the data.
		const TArray<uint8> Bytes{12, 0, 0, 0, 50, 0, 0, 0, 1};
		// The data announces 50 bytes but holds one, and the variant's former value 5 must not
		// survive the failure.
		FMemoryReader Reader(Bytes);
		FVariant Variant(int32(5));
		Reader << Variant;
		EXPECT_TRUE(Reader.IsError());
		EXPECT_TRUE(Variant.IsEmpty());
		EXPECT_EQ(Variant.GetSize(), 0);
	}
}
