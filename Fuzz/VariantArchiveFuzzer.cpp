// Archives of variants (saved data, gameplay-event payloads): operator<<(FArchive&, FVariant&)
// loading from FMemoryReader, record after record.
#include "FuzzSupport.h"

#include "Misc/Variant.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FFuzzProcess Process;
	const TArray<uint8> Bytes(Data, static_cast<int32>(Size));
	FMemoryReader Reader(Bytes, true);
	// Every record read consumes at least its type: the loop ends with the bytes.
	while (!Reader.AtEnd() && !Reader.IsError())
	{
		FVariant Variant;
		Reader << Variant;
		if (Reader.IsError())
		{
			break;
		}
		// What was read writes back to bytes that read as the same variant.
		TArray<uint8> Saved;
		FMemoryWriter Writer(Saved, true);
		Writer << Variant;
		FMemoryReader Again(Saved, true);
		FVariant Reread;
		Again << Reread;
		FUZZ_EXPECT(!Again.IsError() && Again.AtEnd());
		FUZZ_EXPECT(Reread == Variant);
	}
	return 0;
}
