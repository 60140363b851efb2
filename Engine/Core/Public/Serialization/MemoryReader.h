#pragma once

#include "Containers/Array.h"
#include "Serialization/Archive.h"

// Reads from a byte array that must outlive the reader. A read past the end sets the error flag
// and fills the destination with zeros.
class FMemoryReader : public FArchive
{
public:
	explicit FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent = false);
	// The reader keeps a reference: a temporary array would be gone before the first read.
	FMemoryReader(const TArray<uint8>&& InBytes, bool bIsPersistent = false) = delete;

	void Serialize(void* Data, int64 Num) override;
	int64 Tell() override { return Offset; }
	int64 TotalSize() override { return Bytes.Num(); }
	// A position outside the bytes sets the error flag.
	void Seek(int64 Position) override;

private:
	const TArray<uint8>& Bytes;
	int64 Offset = 0;
};
