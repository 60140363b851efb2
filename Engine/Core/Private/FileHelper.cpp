/*
 * Loads whole files into a string or byte array and saves them back. Both loaders share ReadAll
 * and both savers share WriteAll, which report failure by returning false; the public methods add
 * the log line. Text loading also passes through BufferToString, which drops a byte order mark and
 * stops at the first null byte.
 */
#include "Misc/FileHelper.h"

#include "HAL/FileManager.h"
#include "Logging/LogMacros.h"
#include "Misc/Paths.h"

#include <cstring>
#include <fstream>

namespace
{
	bool ReadAll(const FString& Filename, std::string& Out)
	{
		// Directories are turned away here too, because FileExists accepts regular files only.
		if (!IFileManager::Get().FileExists(Filename))
		{
			return false;
		}
		std::ifstream Stream(Filename.ToStdString(), std::ios::binary);
		if (!Stream)
		{
			return false;
		}
		Stream.seekg(0, std::ios::end);
		const std::streamoff Size = Stream.tellg();
		// Byte arrays are indexed by int32.
		if (Size < 0 || Size > INT32_MAX)
		{
			return false;
		}
		Stream.seekg(0, std::ios::beg);
		Out.resize(static_cast<size_t>(Size));
		Stream.read(Out.data(), Size);
		// A file that shrinks between the size query and the read gives fewer bytes and counts as
		// a failure.
		return static_cast<std::streamoff>(Stream.gcount()) == Size;
	}

	bool WriteAll(const FString& Filename, const char* Data, size_t Size)
	{
		// A bare file name has no directory part, so no directory is created for it.
		const FString Directory = FPaths::GetPath(Filename);
		if (!Directory.IsEmpty() && !IFileManager::Get().MakeDirectory(Directory, true))
		{
			return false;
		}
		// The old content is gone once this opens, so a write error after it does not bring it
		// back.
		std::ofstream Stream(Filename.ToStdString(), std::ios::binary | std::ios::trunc);
		if (!Stream)
		{
			return false;
		}
		Stream.write(Data, static_cast<std::streamsize>(Size));
		// Closing flushes the buffer, so errors that show up only then still reach the fail test.
		Stream.close();
		return !Stream.fail();
	}
}

bool FFileHelper::LoadFileToString(FString& Result, const FString& Filename)
{
	// Cleared first, so a failed load leaves an empty string and not the old text.
	Result.Empty();
	std::string Bytes;
	if (!ReadAll(Filename, Bytes))
	{
		UE_LOG(LogCore, Warning, "Could not read file %s", *Filename);
		return false;
	}
	BufferToString(Result, reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
	return true;
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const FString& Filename)
{
	Result.Reset();
	std::string Bytes;
	if (!ReadAll(Filename, Bytes))
	{
		UE_LOG(LogCore, Warning, "Could not read file %s", *Filename);
		return false;
	}
	Result = TArray<uint8>(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
	return true;
}

bool FFileHelper::SaveStringToFile(const FString& String, const FString& Filename)
{
	if (!WriteAll(Filename, String.ToStdString().data(), String.ToStdString().size()))
	{
		UE_LOG(LogCore, Warning, "Could not write file %s", *Filename);
		return false;
	}
	return true;
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Bytes, const FString& Filename)
{
	if (!WriteAll(Filename, reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num())))
	{
		UE_LOG(LogCore, Warning, "Could not write file %s", *Filename);
		return false;
	}
	return true;
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size)
{
	Result.Empty();
	if (!Buffer || Size <= 0)
	{
		return;
	}
	const char* Text = reinterpret_cast<const char*>(Buffer);
	size_t Length = static_cast<size_t>(Size);
	// The bytes EF BB BF 41 00 42 become "A": three are skipped, then the null cuts the length to
	// 1.
	if (Length >= 3 && Buffer[0] == 0xEF && Buffer[1] == 0xBB && Buffer[2] == 0xBF)
	{
		Text += 3;
		Length -= 3;
	}
	const void* Nul = std::memchr(Text, '\0', Length);
	if (Nul)
	{
		Length = static_cast<size_t>(static_cast<const char*>(Nul) - Text);
	}
	Result = FString(std::string(Text, Length));
}
