/*
 * Serves the provider's title files to signed-in accounts. EnumerateFiles stores the current file
 * names per local account and GetEnumeratedFiles returns that stored list, so it can lag behind
 * the provider until the next enumeration. ReadFile goes straight to the provider and needs no
 * enumeration first.
 */
#include "TitleFileCloud.h"

namespace UE::Online
{
	TOnlineAsyncOpHandle<FTitleFileEnumerateFiles> FTitleFileCloud::EnumerateFiles(FTitleFileEnumerateFiles::Params&& Params)
	{
		return Services.RunAsync<FTitleFileEnumerateFiles>(Services.LocalAccountSummary(Params.LocalAccountId),
			[this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FTitleFileEnumerateFiles>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			// The entry is created even if the provider has no files, so an empty list still
			// counts as enumerated.
			TArray<FString>& Names = Enumerated.FindOrAdd(LocalKey);
			Services.GetProvider()->TitleFiles.GetKeys(Names);
			return FTitleFileEnumerateFiles::Result{};
		});
	}

	TOnlineResult<FTitleFileGetEnumeratedFiles> FTitleFileCloud::GetEnumeratedFiles(FTitleFileGetEnumeratedFiles::Params&& Params) const
	{
		return Services.RunSync<FTitleFileGetEnumeratedFiles>(Services.LocalAccountSummary(Params.LocalAccountId), [&]() -> TOnlineResult<FTitleFileGetEnumeratedFiles>
		{
			// There is no separate login check: an account that is not signed in has key 0, which
			// EnumerateFiles never stores, so it ends in the InvalidState error below.
			const TArray<FString>* Names = Enumerated.Find(Services.GetLocalUserKey(Params.LocalAccountId));
			if (!Names)
			{
				return Errors::InvalidState().WithDetails(FString(TEXT("enumerate the files first")));
			}
			return FTitleFileGetEnumeratedFiles::Result{*Names};
		});
	}

	TOnlineAsyncOpHandle<FTitleFileReadFile> FTitleFileCloud::ReadFile(FTitleFileReadFile::Params&& Params)
	{
		// The deferred text holds its own copies, because Params is moved into the handler below.
		FOnlineCallParams Summary = FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), Filename = Params.Filename]
		{
			return FString::Printf("LocalAccountId=%s Filename=%s", *Local.ToString(), *Filename);
		});
		return Services.RunAsync<FTitleFileReadFile>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FTitleFileReadFile>
		{
			if (Services.GetLocalUserKey(Params.LocalAccountId) == 0)
			{
				return Errors::NotLoggedIn();
			}
			const TArray<uint8>* Contents = Services.GetProvider()->TitleFiles.Find(Params.Filename);
			if (!Contents)
			{
				return Errors::NotFound().WithDetails(FString::Printf("no title file '%s'", *Params.Filename));
			}
			// The result gets its own contents object built from the stored bytes.
			return FTitleFileReadFile::Result{MakeShared<const FTitleFileContents>(*Contents)};
		});
	}
}
