/*
 * Declares the user-info side of the cloud-backed services: queries answer later through an async
 * handle, while the const getters return a result at once and cannot alter the per-account query
 * records.
 */
#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	class FUserInfoCloud final : public IUserInfo
	{
	public:
		explicit FUserInfoCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FQueryUserInfo> QueryUserInfo(FQueryUserInfo::Params&& Params) override;
		TOnlineResult<FGetUserInfo> GetUserInfo(FGetUserInfo::Params&& Params) const override;
		TOnlineAsyncOpHandle<FQueryUserAvatar> QueryUserAvatar(FQueryUserAvatar::Params&& Params) override;
		TOnlineResult<FGetUserAvatar> GetUserAvatar(FGetUserAvatar::Params&& Params) const override;

	private:
		// Held by reference, so the services must outlive this object.
		FOnlineServicesCloud& Services;
		// Per local account, the accounts whose records (avatars) it fetched.
		TMap<uint64, TSet<uint64>> QueriedInfo;
		TMap<uint64, TSet<uint64>> QueriedAvatars;
	};
}
