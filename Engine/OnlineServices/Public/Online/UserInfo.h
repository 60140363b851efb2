#pragma once

#include "GenericPlatform/PlatformUserId.h"
#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"

namespace UE::Online
{
	struct FUserInfo
	{
		FAccountId AccountId;
		FString DisplayName;
		// Where the account's picture can be fetched; empty when it has none.
		FString DisplayPictureURL;
	};

	struct FQueryUserInfo
	{
		static constexpr const TCHAR* Name = TEXT("QueryUserInfo");
		struct Params
		{
			FAccountId LocalAccountId;
			TArray<FAccountId> AccountIds;
		};
		struct Result
		{
		};
	};

	struct FGetUserInfo
	{
		static constexpr const TCHAR* Name = TEXT("GetUserInfo");
		struct Params
		{
			FAccountId LocalAccountId;
			FAccountId AccountId;
		};
		struct Result
		{
			TSharedRef<FUserInfo> UserInfo;
		};
	};

	struct FQueryUserAvatar
	{
		static constexpr const TCHAR* Name = TEXT("QueryUserAvatar");
		struct Params
		{
			FAccountId LocalAccountId;
			TArray<FAccountId> TargetAccountIds;
			FPlatformUserId PlatformUserId;
		};
		struct Result
		{
		};
	};

	struct FGetUserAvatar
	{
		static constexpr const TCHAR* Name = TEXT("GetUserAvatar");
		struct Params
		{
			FAccountId LocalAccountId;
			FAccountId AccountId;
		};
		struct Result
		{
			// A file on this machine holding the encoded picture; empty when there is none.
			FString LocalFilePath;
			// The encoded picture (PNG, JPEG ...); empty when there is none.
			TArray<uint8> ImageData;
		};
	};

	class IUserInfo
	{
	public:
		virtual ~IUserInfo() = default;

		// Fetches the records of the accounts for the local account; "Common.NotFound" when one of
		// them is not an account of these services.
		virtual TOnlineAsyncOpHandle<FQueryUserInfo> QueryUserInfo(FQueryUserInfo::Params&& Params) = 0;
		// Immediate, from what QueryUserInfo fetched; "Common.NotFound" for an account not queried.
		virtual TOnlineResult<FGetUserInfo> GetUserInfo(FGetUserInfo::Params&& Params) const = 0;
		virtual TOnlineAsyncOpHandle<FQueryUserAvatar> QueryUserAvatar(FQueryUserAvatar::Params&& Params) = 0;
		// Immediate, from what QueryUserAvatar fetched.
		virtual TOnlineResult<FGetUserAvatar> GetUserAvatar(FGetUserAvatar::Params&& Params) const = 0;
	};
}
