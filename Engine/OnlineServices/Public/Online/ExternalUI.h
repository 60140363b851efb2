#pragma once

#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"

namespace UE::Online
{
	struct FExternalUIShowFriendsUI
	{
		static constexpr const TCHAR* Name = TEXT("ShowFriendsUI");
		struct Params
		{
			FAccountId LocalAccountId;
		};
		struct Result
		{
		};
	};

	struct FExternalUIShowInviteUI
	{
		static constexpr const TCHAR* Name = TEXT("ShowInviteUI");
		struct Params
		{
			FAccountId LocalAccountId;
			// The local session to invite to; None for the session the account has presence in.
			FName SessionName;
		};
		struct Result
		{
		};
	};

	struct FExternalUIShowUserProfile
	{
		static constexpr const TCHAR* Name = TEXT("ShowUserProfile");
		struct Params
		{
			FAccountId LocalAccountId;
			FAccountId TargetAccountId;
		};
		struct Result
		{
		};
	};

	// The platform's own screens. The in-memory services show nothing: a call completes once the
	// screen would have closed.
	class IExternalUI
	{
	public:
		virtual ~IExternalUI() = default;

		virtual TOnlineAsyncOpHandle<FExternalUIShowFriendsUI> ShowFriendsUI(FExternalUIShowFriendsUI::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FExternalUIShowInviteUI> ShowInviteUI(FExternalUIShowInviteUI::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FExternalUIShowUserProfile> ShowUserProfile(FExternalUIShowUserProfile::Params&& Params) = 0;
	};
}
