/*
 * Declares the external UI interface of one services object, to which it keeps only a reference,
 * so that object must outlive it while operations are pending.
 */
#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	class FExternalUICloud final : public IExternalUI
	{
	public:
		explicit FExternalUICloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FExternalUIShowFriendsUI> ShowFriendsUI(FExternalUIShowFriendsUI::Params&& Params) override;
		TOnlineAsyncOpHandle<FExternalUIShowInviteUI> ShowInviteUI(FExternalUIShowInviteUI::Params&& Params) override;
		TOnlineAsyncOpHandle<FExternalUIShowUserProfile> ShowUserProfile(FExternalUIShowUserProfile::Params&& Params) override;

	private:
		FOnlineServicesCloud& Services;
	};
}
