#pragma once

#include "Containers/Array.h"
#include "Serialization/Archive.h"

// Writes into a byte array, growing it as needed. It starts at the beginning (overwriting what
// is there) unless bSetOffset asks it to append after the existing bytes.
class FMemoryWriter : public FArchive
{
public:
	explicit FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent = false, bool bSetOffset = false);

	void Serialize(void* Data, int64 Num) override;
	int64 Tell() override { return Offset; }
	int64 TotalSize() override { return Bytes.Num(); }
	void Seek(int64 Position) override;

private:
	TArray<uint8>& Bytes;
	int64 Offset = 0;
};
