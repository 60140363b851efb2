/*
 * Creates a uniquely named directory on construction, builds paths and files inside it, and
 * deletes the tree on destruction.
 */
#include "CoreTestSupport/ScopedTempDirectory.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

FScopedTempDirectory::FScopedTempDirectory()
{
	// The counter separates directories within one process, the process id those of processes
	// running side by side.
	static int32 Counter = 0;
	std::error_code Error;
	const std::filesystem::path Root = std::filesystem::temp_directory_path(Error);
	const std::string Leaf = "oi-test-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++Counter);
	const std::filesystem::path Full = (Error ? std::filesystem::path("/tmp") : Root) / Leaf;
	// Process ids get reused, so a leftover with this name is cleared first.
	std::filesystem::remove_all(Full, Error);
	std::filesystem::create_directories(Full, Error);
	Path = FString(Full.string());
}

FScopedTempDirectory::~FScopedTempDirectory()
{
	// The error_code overload reports a failed removal here instead of throwing from the
	// destructor.
	std::error_code Error;
	std::filesystem::remove_all(std::filesystem::path(Path.ToStdString()), Error);
}

FString FScopedTempDirectory::operator/(const FString& RelativePath) const
{
	return FPaths::Combine(Path, RelativePath);
}

FString FScopedTempDirectory::WriteFile(const FString& RelativePath, const FString& Text) const
{
	const FString Full = *this / RelativePath;
	FFileHelper::SaveStringToFile(Text, Full);
	return Full;
}
