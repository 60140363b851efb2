#pragma once

#include "Online/Auth.h"
#include "Online/Connectivity.h"
#include "Online/CoreOnline.h"
#include "Online/ExternalUI.h"
#include "Online/OnlineError.h"
#include "Online/OnlineIdRegistry.h"
#include "Online/Presence.h"
#include "Online/Privileges.h"
#include "Online/Sessions.h"
#include "Online/Social.h"
#include "Online/Stats.h"
#include "Online/TitleFile.h"
#include "Online/UserInfo.h"

DECLARE_LOG_CATEGORY_EXTERN(LogOnlineServices, Log, All);

namespace UE::Online
{
	using IAuthPtr = TSharedPtr<IAuth>;
	using IConnectivityPtr = TSharedPtr<IConnectivity>;
	using IUserInfoPtr = TSharedPtr<IUserInfo>;
	using ISocialPtr = TSharedPtr<ISocial>;
	using IPresencePtr = TSharedPtr<IPresence>;
	using IPrivilegesPtr = TSharedPtr<IPrivileges>;
	using IStatsPtr = TSharedPtr<IStats>;
	using ISessionsPtr = TSharedPtr<ISessions>;
	using IExternalUIPtr = TSharedPtr<IExternalUI>;
	using ITitleFilePtr = TSharedPtr<ITitleFile>;

	// The online services of one provider in one process. Each interface getter answers null
	// when the provider does not offer that interface.
	class IOnlineServices
	{
	public:
		virtual ~IOnlineServices() = default;

		virtual EOnlineServices GetServicesProvider() const = 0;
		virtual FName GetInstanceName() const = 0;

		virtual IAuthPtr GetAuthInterface() = 0;
		virtual IConnectivityPtr GetConnectivityInterface() = 0;
		virtual IUserInfoPtr GetUserInfoInterface() = 0;
		virtual ISocialPtr GetSocialInterface() = 0;
		virtual IPresencePtr GetPresenceInterface() = 0;
		virtual IPrivilegesPtr GetPrivilegesInterface() = 0;
		virtual IStatsPtr GetStatsInterface() = 0;
		virtual ISessionsPtr GetSessionsInterface() = 0;
		virtual IExternalUIPtr GetExternalUIInterface() = 0;
		virtual ITitleFilePtr GetTitleFileInterface() = 0;
	};

	// The current process's services of that provider (Default and Platform name the run's
	// configured providers), made on first use and kept until the process ends or DestroyService.
	// Null, with a Warning on LogOnlineServices, when the run's online cloud has no such provider.
	TSharedPtr<IOnlineServices> GetServices(EOnlineServices OnlineServices = EOnlineServices::Default, FName InstanceName = NAME_None);
	// Whether the current process has made those services.
	bool IsLoaded(EOnlineServices OnlineServices = EOnlineServices::Default, FName InstanceName = NAME_None);
	// Forgets the current process's services of that provider; holders of the pointer keep a
	// services object that no longer takes part in the run.
	void DestroyService(EOnlineServices OnlineServices = EOnlineServices::Default, FName InstanceName = NAME_None);
}
