/*
 * Writes bytes into an in-memory array at a moving offset, overwriting what is there and growing
 * the array when needed.
 */
#include "Serialization/MemoryWriter.h"

#include <cstring>

FMemoryWriter::FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent, bool bSetOffset)
	: Bytes(InBytes), Offset(bSetOffset ? InBytes.Num() : 0)
{
	SetIsLoading(false);
	SetIsPersistent(bIsPersistent);
}

void FMemoryWriter::Serialize(void* Data, int64 Num)
{
	if (Num <= 0)
	{
		return;
	}
	const int64 End = Offset + Num;
	if (End > INT32_MAX)
	{
		SetError();
		return;
	}
	// Writing 4 bytes at offset 2 of a 3-byte array resizes it to 6.
	if (End > Bytes.Num())
	{
		Bytes.SetNum(static_cast<int32>(End));
	}
	std::memcpy(Bytes.GetData() + Offset, Data, static_cast<size_t>(Num));
	Offset = End;
}

void FMemoryWriter::Seek(int64 Position)
{
	if (Position < 0 || Position > Bytes.Num())
	{
		SetError();
		return;
	}
	Offset = Position;
}
