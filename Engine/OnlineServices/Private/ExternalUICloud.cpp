/*
 * Answers requests to show friends, invite and profile screens without drawing anything. Each
 * method starts an asynchronous operation whose body checks the accounts involved and then returns
 * an empty success result or an error. The checks sit inside the operation, so they see the login
 * state at the time it runs, not at the time of the request.
 */
#include "ExternalUICloud.h"

namespace UE::Online
{
	TOnlineAsyncOpHandle<FExternalUIShowFriendsUI> FExternalUICloud::ShowFriendsUI(FExternalUIShowFriendsUI::Params&& Params)
	{
		return Services.RunAsync<FExternalUIShowFriendsUI>(Services.LocalAccountSummary(Params.LocalAccountId),
			[this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FExternalUIShowFriendsUI>
		{
			// A key of 0 means that the account is not a local user of these services.
			if (Services.GetLocalUserKey(Params.LocalAccountId) == 0)
			{
				return Errors::NotLoggedIn();
			}
			return FExternalUIShowFriendsUI::Result{};
		});
	}

	TOnlineAsyncOpHandle<FExternalUIShowInviteUI> FExternalUICloud::ShowInviteUI(FExternalUIShowInviteUI::Params&& Params)
	{
		// The session name goes only into the parameter text; the outcome depends on the login
		// alone.
		return Services.RunAsync<FExternalUIShowInviteUI>(FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), SessionName = Params.SessionName] { return FString::Printf("LocalAccountId=%s SessionName=%s", *Local.ToString(), SessionName.GetPlainNameString()); }),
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
		return Services.RunAsync<FExternalUIShowUserProfile>(FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), Target = Services.LogId(Params.TargetAccountId)] { return FString::Printf("LocalAccountId=%s TargetAccountId=%s", *Local.ToString(), *Target.ToString()); }),
			[this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FExternalUIShowUserProfile>
		{
			if (Services.GetLocalUserKey(Params.LocalAccountId) == 0)
			{
				return Errors::NotLoggedIn();
			}
			// Checked after the login, so a caller who is not logged in gets NotLoggedIn even for
			// an unknown target.
			if (!Services.FindAccount(Params.TargetAccountId))
			{
				return Errors::NotFound();
			}
			return FExternalUIShowUserProfile::Result{};
		});
	}
}
