#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	// Sign-in against the cloud's accounts: credentials per type, platform-user bindings, stored
	// (persistent) authentication and external-auth tokens issued by other providers.
	class FAuthCloud final : public IAuth
	{
	public:
		explicit FAuthCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FAuthLogin> Login(FAuthLogin::Params&& Params) override;
		TOnlineAsyncOpHandle<FAuthLogout> Logout(FAuthLogout::Params&& Params) override;
		TOnlineAsyncOpHandle<FAuthQueryExternalAuthToken> QueryExternalAuthToken(FAuthQueryExternalAuthToken::Params&& Params) override;
		TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> GetLocalOnlineUserByPlatformUserId(FAuthGetLocalOnlineUserByPlatformUserId::Params&& Params) const override;
		TOnlineResult<FAuthGetLocalOnlineUserByOnlineAccountId> GetLocalOnlineUserByOnlineAccountId(FAuthGetLocalOnlineUserByOnlineAccountId::Params&& Params) const override;
		TOnlineResult<FAuthGetAllLocalOnlineUsers> GetAllLocalOnlineUsers(FAuthGetAllLocalOnlineUsers::Params&& Params) const override;
		TOnlineEvent<void(const FAuthLoginStatusChanged&)> OnLoginStatusChanged() override { return LoginStatusChanged.AsEvent(); }

		void BroadcastLoginStatusChanged(const FAuthLoginStatusChanged& Event) const { LoginStatusChanged.Broadcast(Event); }

	private:
		// The account a login's credentials name, or the error that refuses them.
		TResult<uint64, FOnlineError> FindLoginAccount(const FAuthLogin::Params& Params);
		TResult<uint64, FOnlineError> FindExternalAuthAccount(const FAuthLogin::Params& Params);

		FOnlineServicesCloud& Services;
		TOnlineEventCallable<void(const FAuthLoginStatusChanged&)> LoginStatusChanged;
	};
}
