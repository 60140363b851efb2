/*
 * Wraps std::filesystem behind one shared manager object for queries, creation, deletion and
 * listing. The file system calls use the error_code form, so their errors come back as false,
 * INDEX_NONE or a shorter list and not as exceptions.
 */
#include "HAL/FileManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
	fs::path ToPath(const FString& Path)
	{
		return fs::path(Path.ToStdString());
	}
}

IFileManager& IFileManager::Get()
{
	static IFileManager Manager;
	return Manager;
}

bool IFileManager::FileExists(const FString& Filename) const
{
	std::error_code Error;
	return !Filename.IsEmpty() && fs::is_regular_file(ToPath(Filename), Error);
}

bool IFileManager::DirectoryExists(const FString& Directory) const
{
	std::error_code Error;
	return !Directory.IsEmpty() && fs::is_directory(ToPath(Directory), Error);
}

bool IFileManager::MakeDirectory(const FString& Directory, bool bTree)
{
	if (Directory.IsEmpty())
	{
		return false;
	}
	std::error_code Error;
	if (bTree)
	{
		fs::create_directories(ToPath(Directory), Error);
	}
	else
	{
		fs::create_directory(ToPath(Directory), Error);
	}
	// Tested afresh because creating a directory that already exists reports false; this way it
	// counts as success, while a file in its place does not.
	return DirectoryExists(Directory);
}

bool IFileManager::Delete(const FString& Filename, bool bRequireExists)
{
	if (!FileExists(Filename))
	{
		// A missing file is fine when it is not required, but a directory under that name is still
		// a failure.
		return !bRequireExists && !DirectoryExists(Filename);
	}
	std::error_code Error;
	return fs::remove(ToPath(Filename), Error) && !Error;
}

bool IFileManager::DeleteDirectory(const FString& Directory, bool bRequireExists, bool bTree)
{
	if (!DirectoryExists(Directory))
	{
		return !bRequireExists && !FileExists(Directory);
	}
	std::error_code Error;
	if (bTree)
	{
		fs::remove_all(ToPath(Directory), Error);
	}
	else
	{
		// Without bTree only an empty directory can go; anything inside it sets Error.
		fs::remove(ToPath(Directory), Error);
	}
	return !Error && !DirectoryExists(Directory);
}

int64 IFileManager::FileSize(const FString& Filename) const
{
	if (!FileExists(Filename))
	{
		return INDEX_NONE;
	}
	std::error_code Error;
	const std::uintmax_t Size = fs::file_size(ToPath(Filename), Error);
	return Error ? INDEX_NONE : static_cast<int64>(Size);
}

void IFileManager::FindFiles(TArray<FString>& OutFiles, const FString& Directory, const FString& Extension) const
{
	OutFiles.Reset();
	std::error_code Error;
	fs::directory_iterator It(ToPath(Directory), Error);
	if (Error)
	{
		return;
	}
	FString Wanted = Extension;
	// "txt" and ".txt" ask for the same files.
	if (!Wanted.IsEmpty() && Wanted[0] != '.')
	{
		Wanted = FString(".") + Wanted;
	}
	for (; It != fs::directory_iterator(); It.increment(Error))
	{
		if (Error)
		{
			break;
		}
		if (!It->is_regular_file(Error))
		{
			continue;
		}
		const FString Name(It->path().filename().string());
		if (Wanted.IsEmpty() || Name.EndsWith(Wanted))
		{
			OutFiles.Add(Name);
		}
	}
	// Directory iteration has no specified order, so sorting makes the list repeatable.
	OutFiles.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
}
