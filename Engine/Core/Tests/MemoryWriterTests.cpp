/*
 * Checks where the memory writer puts its bytes: at the start, at the end, or at a position sought
 * within the array.
 */
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

TEST(FMemoryWriter, OverwritesFromTheStartOrAppends)
{
	TArray<uint8> Bytes{9, 9, 9, 9, 9, 9};
	{
		FMemoryWriter Writer(Bytes);
		uint16 Value = 0x0201;
		Writer << Value;
		EXPECT_EQ(Writer.Tell(), 2);
	}
	// 0x0201 is stored low byte first as 1, 2, and the four bytes behind it stay.
	EXPECT_EQ(Bytes, (TArray<uint8>{1, 2, 9, 9, 9, 9}));
	{
		// The third argument makes writing begin at the end.
		FMemoryWriter Writer(Bytes, false, true);
		uint8 Value = 7;
		Writer << Value;
	}
	EXPECT_EQ(Bytes, (TArray<uint8>{1, 2, 9, 9, 9, 9, 7}));
}

TEST(FMemoryWriter, SeeksWithinTheBytes)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	EXPECT_TRUE(Writer.IsPersistent());
	int32 Placeholder = 0;
	Writer << Placeholder;
	uint8 Payload = 5;
	Writer << Payload;
	// Goes back to fill in the size once the payload is written.
	Writer.Seek(0);
	int32 Size = 1;
	Writer << Size;
	EXPECT_EQ(Bytes, (TArray<uint8>{1, 0, 0, 0, 5}));
	EXPECT_EQ(Writer.TotalSize(), 5);
	// One past the end, which is 5, is already an error.
	Writer.Seek(6);
	EXPECT_TRUE(Writer.IsError());
}
