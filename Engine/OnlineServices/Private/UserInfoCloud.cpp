#include "UserInfoCloud.h"

namespace UE::Online
{
	namespace
	{
		FString IdsToString(const FOnlineServicesCloud& Services, const TArray<FAccountId>& Ids)
		{
			FString Out;
			for (const FAccountId& Id : Ids)
			{
				Out += Out.IsEmpty() ? FString() : FString(TEXT(","));
				Out += Services.Describe(Id);
			}
			return Out;
		}

		// The accounts of the ids, or the error for the first one that is not an account here.
		TResult<TArray<uint64>, FOnlineError> ResolveAccounts(const FOnlineServicesCloud& Services, const TArray<FAccountId>& Ids)
		{
			TArray<uint64> Keys;
			for (const FAccountId& Id : Ids)
			{
				const FCloudAccount* Account = Services.FindAccount(Id);
				if (!Account)
				{
					return Errors::NotFound().WithDetails(FString::Printf("%s is not an account of these services", *Services.Describe(Id)));
				}
				Keys.Add(Account->Key);
			}
			return Keys;
		}
	}

	TOnlineAsyncOpHandle<FQueryUserInfo> FUserInfoCloud::QueryUserInfo(FQueryUserInfo::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s AccountIds=%s", *Services.Describe(Params.LocalAccountId), *IdsToString(Services, Params.AccountIds));
		return Services.RunAsync<FQueryUserInfo>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FQueryUserInfo>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			TResult<TArray<uint64>, FOnlineError> Keys = ResolveAccounts(Services, Params.AccountIds);
			if (Keys.IsError())
			{
				return Keys.GetErrorValue();
			}
			TSet<uint64>& Queried = QueriedInfo.FindOrAdd(LocalKey);
			for (const uint64 Key : Keys.GetOkValue())
			{
				Queried.Add(Key);
			}
			return FQueryUserInfo::Result{};
		});
	}

	TOnlineResult<FGetUserInfo> FUserInfoCloud::GetUserInfo(FGetUserInfo::Params&& Params) const
	{
		FString Summary = FString::Printf("LocalAccountId=%s AccountId=%s", *Services.Describe(Params.LocalAccountId), *Services.Describe(Params.AccountId));
		return Services.RunSync<FGetUserInfo>(std::move(Summary), [&]() -> TOnlineResult<FGetUserInfo>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const FCloudAccount* Account = Services.FindAccount(Params.AccountId);
			const TSet<uint64>* Queried = QueriedInfo.Find(LocalKey);
			if (!Account || !Queried || !Queried->Contains(Account->Key))
			{
				return Errors::NotFound();
			}
			TSharedRef<FUserInfo> Info = MakeShared<FUserInfo>();
			Info->AccountId = Params.AccountId;
			Info->DisplayName = Account->DisplayName;
			Info->DisplayPictureURL = Account->DisplayPictureURL;
			return FGetUserInfo::Result{Info};
		});
	}

	TOnlineAsyncOpHandle<FQueryUserAvatar> FUserInfoCloud::QueryUserAvatar(FQueryUserAvatar::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s TargetAccountIds=%s PlatformUserId=%d", *Services.Describe(Params.LocalAccountId), *IdsToString(Services, Params.TargetAccountIds),
			Params.PlatformUserId.GetInternalId());
		return Services.RunAsync<FQueryUserAvatar>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FQueryUserAvatar>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			TResult<TArray<uint64>, FOnlineError> Keys = ResolveAccounts(Services, Params.TargetAccountIds);
			if (Keys.IsError())
			{
				return Keys.GetErrorValue();
			}
			TSet<uint64>& Queried = QueriedAvatars.FindOrAdd(LocalKey);
			for (const uint64 Key : Keys.GetOkValue())
			{
				Queried.Add(Key);
			}
			return FQueryUserAvatar::Result{};
		});
	}

	TOnlineResult<FGetUserAvatar> FUserInfoCloud::GetUserAvatar(FGetUserAvatar::Params&& Params) const
	{
		FString Summary = FString::Printf("LocalAccountId=%s AccountId=%s", *Services.Describe(Params.LocalAccountId), *Services.Describe(Params.AccountId));
		return Services.RunSync<FGetUserAvatar>(std::move(Summary), [&]() -> TOnlineResult<FGetUserAvatar>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const FCloudAccount* Account = Services.FindAccount(Params.AccountId);
			const TSet<uint64>* Queried = QueriedAvatars.Find(LocalKey);
			if (!Account || !Queried || !Queried->Contains(Account->Key))
			{
				return Errors::NotFound();
			}
			return FGetUserAvatar::Result{Account->AvatarFilePath, Account->AvatarImage};
		});
	}
}
