#pragma once

// Shared by the fuzz targets. Each input runs in a fresh simulated process, so nothing one input
// leaves behind (configuration, objects, ids) changes how the next one reads; the console log is
// off, since a refused input logs a line and printing each would slow the run many times over.
#include "CoreMinimal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

struct FFuzzProcess
{
	FProcessContext Process{FString("Fuzz")};
	FProcessScope Scope{Process};
};

inline void QuietFuzzLog()
{
	FLog::SetConsoleVerbosity(ELogVerbosity::NoLogging);
}

// The input as the readers get text: every byte, NUL bytes included.
inline FString FuzzText(const uint8_t* Data, size_t Size)
{
	return FString(std::string(reinterpret_cast<const char*>(Data), Size));
}

// The input as C text for readers that take a pointer: it ends at the first NUL byte.
inline std::string FuzzCString(const uint8_t* Data, size_t Size)
{
	return std::string(reinterpret_cast<const char*>(Data), Size).c_str();
}

// Text with control and non-ASCII bytes escaped, for the message of a failed expectation.
inline std::string FuzzPrintable(const FString& Text)
{
	std::string Out;
	for (const char Char : Text.ToStdString())
	{
		const unsigned char Byte = static_cast<unsigned char>(Char);
		if (Byte >= 0x20 && Byte < 0x7F && Byte != '\\')
		{
			Out += Char;
		}
		else
		{
			char Escaped[8];
			std::snprintf(Escaped, sizeof(Escaped), "\\x%02X", Byte);
			Out += Escaped;
		}
	}
	return Out;
}

// A property the reader must keep: stops the run with the input saved as a crash.
#define FUZZ_EXPECT(Condition) \
	do \
	{ \
		if (!(Condition)) \
		{ \
			std::fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #Condition); \
			std::abort(); \
		} \
	} while (0)
