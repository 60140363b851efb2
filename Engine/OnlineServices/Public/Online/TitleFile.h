/*
 * Lets a local account list the files the online services hold and read their bytes. Listing takes
 * two steps: EnumerateFiles runs asynchronously and its result carries no names, and once it has
 * completed GetEnumeratedFiles hands the names out at once.
 */
#pragma once

#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"

namespace UE::Online
{
	using FTitleFileContents = TArray<uint8>;
	using FTitleFileContentsRef = TSharedRef<const FTitleFileContents>;

	struct FTitleFileEnumerateFiles
	{
		static constexpr const TCHAR* Name = TEXT("EnumerateFiles");
		struct Params
		{
			FAccountId LocalAccountId;
		};
		struct Result
		{
		};
	};

	struct FTitleFileGetEnumeratedFiles
	{
		static constexpr const TCHAR* Name = TEXT("GetEnumeratedFiles");
		struct Params
		{
			FAccountId LocalAccountId;
		};
		struct Result
		{
			TArray<FString> Filenames;
		};
	};

	struct FTitleFileReadFile
	{
		static constexpr const TCHAR* Name = TEXT("ReadFile");
		struct Params
		{
			FAccountId LocalAccountId;
			FString Filename;
		};
		struct Result
		{
			// TSharedRef is never null, so an empty file shows as an empty array. The array is
			// const, so holders share the bytes without changing them.
			FTitleFileContentsRef FileContents;
		};
	};

	class ITitleFile
	{
	public:
		virtual ~ITitleFile() = default;

		virtual TOnlineAsyncOpHandle<FTitleFileEnumerateFiles> EnumerateFiles(FTitleFileEnumerateFiles::Params&& Params) = 0;
		// Immediate, from the last enumeration; "Common.InvalidState" before it.
		virtual TOnlineResult<FTitleFileGetEnumeratedFiles> GetEnumeratedFiles(FTitleFileGetEnumeratedFiles::Params&& Params) const = 0;
		// The file's bytes; "Common.NotFound" for a name (compared without regard to case) the
		// services do not hold.
		virtual TOnlineAsyncOpHandle<FTitleFileReadFile> ReadFile(FTitleFileReadFile::Params&& Params) = 0;
	};
}
