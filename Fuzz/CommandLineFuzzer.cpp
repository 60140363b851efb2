// The command line (and console input read the same way): FCommandLine and FParse.
#include "FuzzSupport.h"

#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FFuzzProcess Process;
	const std::string Text = FuzzCString(Data, Size);
	FCommandLine::Set(Text.c_str());
	FCommandLine::Append(" -fuzz");
	const char* Line = FCommandLine::Get();
	// Switches inside an open quote are text, not switches.
	if (Text.find('"') == std::string::npos)
	{
		FUZZ_EXPECT(FParse::Param(Line, "fuzz"));
	}

	FString String;
	FName Name;
	int32 Int32 = 0;
	uint32 UInt32 = 0;
	int64 Int64 = 0;
	uint64 UInt64 = 0;
	float Float = 0;
	double Double = 0;
	bool Bool = false;
	FParse::Param(Line, "log");
	FParse::Value(Line, "Port=", String);
	FParse::Value(Line, "Map=", String, false);
	FParse::Value(Line, "Name=", Name);
	FParse::Value(Line, "Port=", Int32);
	FParse::Value(Line, "Port=", UInt32);
	FParse::Value(Line, "Port=", Int64);
	FParse::Value(Line, "Port=", UInt64);
	FParse::Value(Line, "Rate=", Float);
	FParse::Value(Line, "Rate=", Double);
	FParse::Bool(Line, "Enabled=", Bool);
	FParse::Find(Line, "\"");

	// Tokens, with and without escapes: each one moves the stream on, so this ends.
	for (const bool bUseEscape : {false, true})
	{
		const char* Stream = Line;
		FString Token;
		int32 Tokens = 0;
		while (FParse::Token(Stream, Token, bUseEscape))
		{
			++Tokens;
			FUZZ_EXPECT(Tokens <= static_cast<int32>(Text.size()) + 1);
		}
	}
	const char* Stream = Line;
	while (FParse::Command(&Stream, "open") || FParse::Command(&Stream, "travel"))
	{
	}
	return 0;
}
