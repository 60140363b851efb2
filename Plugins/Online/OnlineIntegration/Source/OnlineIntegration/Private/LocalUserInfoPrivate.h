#pragma once

#include "LocalUserInfo.h"

class UOnlineUserBackendLinkPrivate;
class UOnlineUserInfoPrivate;

// The concrete local user: the writers of its notifying fields and its service-event handlers.
class ULocalUserInfoPrivate : public ULocalUserInfo
{
	DECLARE_UCLASS(ULocalUserInfoPrivate, ULocalUserInfo)
public:
	// A backend's login-status report for this user: records the account, the link's status,
	// nickname and the backend's login tags, starts the sign-in queries, refreshes the privilege
	// caches, and always ends by broadcasting OnLoginStateChange.
	void OnLoginStatusChanged(const TSharedRef<UE::Online::FAccountInfo>& AccountInfo, UOnlineIntegrationBackend* Backend);
	// The user must have a link on that backend.
	void SetLoginStatus(ECommonUserLoginStatus NewStatus, UOnlineIntegrationBackend* Backend);
	void SetGameSession(USessionInformation* InGameSession);
	void SetPendingAuthenticationSequence(UOnlineAuthenticationSequence* InSequence);
	// The user's links on the first two backends, written once when the user is made: no field
	// notification, since nothing can be bound to a user that does not exist yet.
	void SetPrimaryAndSecondaryBackends(UOnlineUserBackendLink* InPrimary, UOnlineUserBackendLink* InSecondary);
	// Reads "GlobalConfig.ini" as this user's account on that backend; its "[Crossplay]"
	// "bDisableCrossplay" becomes the title-file crossplay switch.
	void ReadGlobalConfigTitleFile(UOnlineIntegrationBackend* Backend);
	void SetPresenceJoinability(UE::Online::EUserPresenceJoinability Joinability);

	UOnlineUserBackendLinkPrivate* GetUserBackendPrivate(const UOnlineIntegrationBackend* Backend);
	UOnlineUserInfoPrivate* GetOnlineUserInfoPrivate() const;

	// A friend's presence changed on that backend.
	void HandlePresenceUpdated(const UE::Online::FPresenceUpdated& PresenceUpdated, UOnlineIntegrationBackend* Backend);
	// The platform asks to join a session for this user.
	void HandleUISessionJoinRequested(const UE::Online::FUISessionJoinRequested& JoinRequest, UOnlineIntegrationBackend* Backend);

private:
	void OnGlobalConfigTitleFileRead(const UE::Online::TOnlineResult<UE::Online::FTitleFileReadFile>& Result);
};
