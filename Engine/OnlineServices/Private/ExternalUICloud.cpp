#include "ExternalUICloud.h"

namespace UE::Online
{
	TOnlineAsyncOpHandle<FExternalUIShowFriendsUI> FExternalUICloud::ShowFriendsUI(FExternalUIShowFriendsUI::Params&& Params)
	{
		return Services.RunAsync<FExternalUIShowFriendsUI>(FString::Printf("LocalAccountId=%s", *Services.Describe(Params.LocalAccountId)),
			[this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FExternalUIShowFriendsUI>
		{
			if (Services.GetLocalUserKey(Params.LocalAccountId) == 0)
			{
				return Errors::NotLoggedIn();
			}
			return FExternalUIShowFriendsUI::Result{};
		});
	}

	TOnlineAsyncOpHandle<FExternalUIShowInviteUI> FExternalUICloud::ShowInviteUI(FExternalUIShowInviteUI::Params&& Params)
	{
		return Services.RunAsync<FExternalUIShowInviteUI>(FString::Printf("LocalAccountId=%s SessionName=%s", *Services.Describe(Params.LocalAccountId), Params.SessionName.GetPlainNameString()),
			[this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FExternalUIShowInviteUI>
		{
			if (Services.GetLocalUserKey(Params.LocalAccountId) == 0)
			{
				return Errors::NotLoggedIn();
			}
			return FExternalUIShowInviteUI::Result{};
		});
	}

	TOnlineAsyncOpHandle<FExternalUIShowUserProfile> FExternalUICloud::ShowUserProfile(FExternalUIShowUserProfile::Params&& Params)
	{
		return Services.RunAsync<FExternalUIShowUserProfile>(FString::Printf("LocalAccountId=%s TargetAccountId=%s", *Services.Describe(Params.LocalAccountId), *Services.Describe(Params.TargetAccountId)),
			[this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FExternalUIShowUserProfile>
		{
			if (Services.GetLocalUserKey(Params.LocalAccountId) == 0)
			{
				return Errors::NotLoggedIn();
			}
			if (!Services.FindAccount(Params.TargetAccountId))
			{
				return Errors::NotFound();
			}
			return FExternalUIShowUserProfile::Result{};
		});
	}
}
