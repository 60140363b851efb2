/*
 * Gives signed-in accounts the profile and avatar data of other accounts. The queries copy no
 * data: they only record, per local account, which account keys were asked for. The getters use
 * that record as a gate and then read the values from the cloud account itself, so they return its
 * present state. Info and avatars have separate gates, and each getter needs its own query first.
 */
#include "UserInfoCloud.h"

namespace UE::Online
{
	namespace
	{
		// Collects the log ids up front, so the deferred summaries own what they print and do not
		// depend on Params, which is moved away.
		TArray<FOnlineServicesCloud::FLogId> LogIds(const FOnlineServicesCloud& Services, const TArray<FAccountId>& Ids)
		{
			TArray<FOnlineServicesCloud::FLogId> Out;
			Out.Reserve(Ids.Num());
			for (const FAccountId& Id : Ids)
			{
				Out.Add(Services.LogId(Id));
			}
			return Out;
		}

		FString IdsToString(const TArray<FOnlineServicesCloud::FLogId>& Ids)
		{
			FString Out;
			for (const FOnlineServicesCloud::FLogId& Id : Ids)
			{
				// Puts a comma before each id except the first, so two ids print as "a,b" and an
				// empty array as an empty string.
				Out += Out.IsEmpty() ? FString() : FString(TEXT(","));
				Out += Id.ToString();
			}
			return Out;
		}

		// The accounts of the ids, or the error for the first one that is not an account here.
		TResult<TArray<uint64>, FOnlineError> ResolveAccounts(const FOnlineServicesCloud& Services, const TArray<FAccountId>& Ids)
		{
			// Keys keep the order of the ids, and a repeated id gives a repeated key.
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
		FOnlineCallParams Summary = FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), Ids = LogIds(Services, Params.AccountIds)]
		{
			return FString::Printf("LocalAccountId=%s AccountIds=%s", *Local.ToString(), *IdsToString(Ids));
		});
		return Services.RunAsync<FQueryUserInfo>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FQueryUserInfo>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			// Resolved before the set is touched, so one unknown id fails the call and none of the
			// others is recorded.
			TResult<TArray<uint64>, FOnlineError> Keys = ResolveAccounts(Services, Params.AccountIds);
			if (Keys.IsError())
			{
				return Keys.GetErrorValue();
			}
			// Queries add up: asking for A and later for B leaves both readable, and asking for A
			// twice changes nothing.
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
		FOnlineCallParams Summary = FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), Account = Services.LogId(Params.AccountId)]
		{
			return FString::Printf("LocalAccountId=%s AccountId=%s", *Local.ToString(), *Account.ToString());
		});
		return Services.RunSync<FGetUserInfo>(std::move(Summary), [&]() -> TOnlineResult<FGetUserInfo>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const FCloudAccount* Account = Services.FindAccount(Params.AccountId);
			const TSet<uint64>* Queried = QueriedInfo.Find(LocalKey);
			// An unknown account, a local account that never queried and an account left out of
			// the queries all give the same NotFound, so callers cannot tell them apart.
			if (!Account || !Queried || !Queried->Contains(Account->Key))
			{
				return Errors::NotFound();
			}
			TSharedRef<FUserInfo> Info = MakeShared<FUserInfo>();
			Info->AccountId = Params.AccountId;
			// Read from the account now, so a name changed since the query shows up without a new
			// query.
			Info->DisplayName = Account->DisplayName;
			Info->DisplayPictureURL = Account->DisplayPictureURL;
			return FGetUserInfo::Result{Info};
		});
	}

	TOnlineAsyncOpHandle<FQueryUserAvatar> FUserInfoCloud::QueryUserAvatar(FQueryUserAvatar::Params&& Params)
	{
		// The platform user id is used for the log text only; the handler below works from
		// LocalAccountId.
		FOnlineCallParams Summary = FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), Ids = LogIds(Services, Params.TargetAccountIds), PlatformUser = Params.PlatformUserId.GetInternalId()]
		{
			return FString::Printf("LocalAccountId=%s TargetAccountIds=%s PlatformUserId=%d", *Local.ToString(), *IdsToString(Ids), PlatformUser);
		});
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
			// Kept apart from QueriedInfo, so QueryUserInfo does not make an avatar readable, nor
			// the other way round.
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
		FOnlineCallParams Summary = FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), Account = Services.LogId(Params.AccountId)]
		{
			return FString::Printf("LocalAccountId=%s AccountId=%s", *Local.ToString(), *Account.ToString());
		});
		return Services.RunSync<FGetUserAvatar>(std::move(Summary), [&]() -> TOnlineResult<FGetUserAvatar>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			const FCloudAccount* Account = Services.FindAccount(Params.AccountId);
			const TSet<uint64>* Queried = QueriedAvatars.Find(LocalKey);
			// Same gate as in GetUserInfo, but against the avatar queries. The order matters:
			// Account and Queried are tested for null before Contains uses them both.
			if (!Account || !Queried || !Queried->Contains(Account->Key))
			{
				return Errors::NotFound();
			}
			// Path and image both come from the account record as it is at this call.
			return FGetUserAvatar::Result{Account->AvatarFilePath, Account->AvatarImage};
		});
	}
}
