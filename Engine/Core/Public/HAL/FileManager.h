#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/CoreTypes.h"

// The real file system of the machine, shared by every simulated process. Failures return
// false or INDEX_NONE; nothing throws.
class IFileManager
{
public:
	static IFileManager& Get();

	bool FileExists(const FString& Filename) const;
	bool DirectoryExists(const FString& Directory) const;
	// With bTree, creates the missing parents too. True when the directory exists afterwards.
	bool MakeDirectory(const FString& Directory, bool bTree = false);
	// True when the file is gone afterwards (also when it never existed, unless bRequireExists).
	bool Delete(const FString& Filename, bool bRequireExists = false);
	// With bTree, removes the contents too.
	bool DeleteDirectory(const FString& Directory, bool bRequireExists = false, bool bTree = false);
	// Size in bytes, or INDEX_NONE when there is no such file.
	int64 FileSize(const FString& Filename) const;
	// Names (not paths) of the files directly in Directory, sorted; with an extension such as
	// "ini" or ".ini", only those.
	void FindFiles(TArray<FString>& OutFiles, const FString& Directory, const FString& Extension = FString()) const;
};
