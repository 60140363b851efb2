#pragma once

#include "Containers/String.h"

// A fresh directory under the system's temporary folder, removed with everything in it when the
// object goes. For tests that need real files (game folders, ini files).
class FScopedTempDirectory
{
public:
	FScopedTempDirectory();
	~FScopedTempDirectory();
	FScopedTempDirectory(const FScopedTempDirectory&) = delete;
	FScopedTempDirectory& operator=(const FScopedTempDirectory&) = delete;

	const FString& GetPath() const { return Path; }
	// Path of RelativePath inside the directory.
	FString operator/(const FString& RelativePath) const;
	// Writes the text to RelativePath, creating folders on the way; returns the full path.
	FString WriteFile(const FString& RelativePath, const FString& Text) const;

private:
	FString Path;
};
