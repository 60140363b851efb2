#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"

class FName;

// Reading switches and values out of command lines, URLs and console input. Every search ignores
// letter case and never looks inside double-quoted text.
struct FParse
{
	// True when the stream holds the switch as a whole word written "-Param" or "/Param" (a
	// leading dash or slash in Param itself is allowed): "-log" matches "log", "-logfile" does not.
	static bool Param(const char* Stream, const char* Param);

	// Finds Match (for example "Port=") where it is not the tail of a longer word and reads the
	// value that follows it. A value in double quotes is read without them, up to the closing
	// quote; otherwise it ends at whitespace and, when bShouldStopOnSeparator, at ',' or ')'.
	// Returns false, leaving Value unchanged, when Match is absent.
	static bool Value(const char* Stream, const char* Match, FString& Value, bool bShouldStopOnSeparator = true);
	static bool Value(const char* Stream, const char* Match, FName& Value);
	// Numbers are read like FCString::Atoi after the match, leading whitespace skipped: text that
	// does not begin with a number reads 0 (still a match). Unsigned reads give 0 for a '-' sign.
	static bool Value(const char* Stream, const char* Match, int32& Value);
	static bool Value(const char* Stream, const char* Match, uint32& Value);
	static bool Value(const char* Stream, const char* Match, int64& Value);
	static bool Value(const char* Stream, const char* Match, uint64& Value);
	static bool Value(const char* Stream, const char* Match, float& Value);
	static bool Value(const char* Stream, const char* Match, double& Value);

	// Reads "On"/"True"/"Yes"/"1" or "Off"/"False"/"No"/"0" after Match; false when Match is
	// absent or the value is none of these (OnOff is then unchanged).
	static bool Bool(const char* Stream, const char* Match, bool& OnOff);

	// Reads the next whitespace-separated token and moves Stream past it. A token starting with a
	// double quote runs to the closing quote and is returned without the quotes (with bUseEscape,
	// \" and \\ inside stand for " and \); in an unquoted token a quoted part is kept as it is,
	// spaces included. Returns false only when nothing but whitespace is left.
	static bool Token(const char*& Stream, FString& Arg, bool bUseEscape);
	static FString Token(const char*& Stream, bool bUseEscape);

	// When the stream, after leading whitespace, starts with the word Match (not followed by a
	// letter, digit, '_' or '.'), moves Stream past it and the whitespace after it; returns true.
	static bool Command(const char** Stream, const char* Match);

	// Finds Match case-insensitively outside double-quoted text; null when absent.
	static const char* Find(const char* Stream, const char* Match);
};
