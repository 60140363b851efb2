#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"

// Path text helpers ('/' separated; '\' is read as '/') and existence checks on the real disk.
struct FPaths
{
	static bool FileExists(const FString& Path);
	static bool DirectoryExists(const FString& Path);

	// Joins the parts with single '/' separators; empty parts are skipped.
	template <typename... PathTypes>
	static FString Combine(const FString& First, const PathTypes&... Rest)
	{
		FString Out = First;
		(CombineInto(Out, FString(Rest)), ...);
		return Out;
	}

	// "Config/DefaultEngine.ini" -> "ini" (".ini" with bIncludeDot); "" when the file name has no dot.
	static FString GetExtension(const FString& Path, bool bIncludeDot = false);
	// "Config/DefaultEngine.ini" -> "DefaultEngine" (or "Config/DefaultEngine" without bRemovePath).
	static FString GetBaseFilename(const FString& Path, bool bRemovePath = true);
	// "Config/DefaultEngine.ini" -> "DefaultEngine.ini".
	static FString GetCleanFilename(const FString& Path);
	// "Config/DefaultEngine.ini" -> "Config".
	static FString GetPath(const FString& Path);
	static void NormalizeFilename(FString& Path);
	static bool IsRelative(const FString& Path);

private:
	static void CombineInto(FString& Out, const FString& Part);
};
