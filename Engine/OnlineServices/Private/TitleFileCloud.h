/*
 * Declares the title file interface, which keeps one list of file names per local account between
 * enumerating and getting them.
 */
#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	class FTitleFileCloud final : public ITitleFile
	{
	public:
		explicit FTitleFileCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FTitleFileEnumerateFiles> EnumerateFiles(FTitleFileEnumerateFiles::Params&& Params) override;
		TOnlineResult<FTitleFileGetEnumeratedFiles> GetEnumeratedFiles(FTitleFileGetEnumeratedFiles::Params&& Params) const override;
		TOnlineAsyncOpHandle<FTitleFileReadFile> ReadFile(FTitleFileReadFile::Params&& Params) override;

	private:
		FOnlineServicesCloud& Services;
		/* Keyed by local account key; a missing entry means that account has not enumerated yet. */
		TMap<uint64, TArray<FString>> Enumerated;
	};
}
