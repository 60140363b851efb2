#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/CoreTypes.h"

// Whole-file reads and writes on the real disk. A failure logs one Warning on LogCore naming the
// file and returns false, leaving the output empty.
struct FFileHelper
{
	// UTF-8 text; a leading byte-order mark is dropped and the text ends at a NUL byte if any.
	static bool LoadFileToString(FString& Result, const FString& Filename);
	static bool LoadFileToArray(TArray<uint8>& Result, const FString& Filename);
	// Creates the missing parent directories; replaces an existing file.
	static bool SaveStringToFile(const FString& String, const FString& Filename);
	static bool SaveArrayToFile(const TArray<uint8>& Bytes, const FString& Filename);
	// Bytes as UTF-8 text: a leading byte-order mark is dropped and the text ends at a NUL byte.
	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);
};
