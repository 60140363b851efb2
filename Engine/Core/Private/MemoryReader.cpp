/*
 * Hands out bytes from an in-memory array at a moving offset, which Serialize advances and Seek
 * sets.
 */
#include "Serialization/MemoryReader.h"

#include <cstring>

FMemoryReader::FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent)
	: Bytes(InBytes)
{
	SetIsLoading(true);
	SetIsPersistent(bIsPersistent);
}

void FMemoryReader::Serialize(void* Data, int64 Num)
{
	if (Num <= 0)
	{
		return;
	}
	// A short read consumes nothing; after an error, later reads yield zeros.
	if (IsError() || Offset + Num > Bytes.Num())
	{
		SetError();
		std::memset(Data, 0, static_cast<size_t>(Num));
		return;
	}
	std::memcpy(Data, Bytes.GetData() + Offset, static_cast<size_t>(Num));
	Offset += Num;
}

void FMemoryReader::Seek(int64 Position)
{
	if (Position < 0 || Position > Bytes.Num())
	{
		SetError();
		return;
	}
	Offset = Position;
}
