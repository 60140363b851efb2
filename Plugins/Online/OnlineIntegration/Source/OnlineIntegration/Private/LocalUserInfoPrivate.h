#pragma once

#include "LocalUserInfo.h"

class UCommonSessionSubsystem;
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
	// The platform asks to join a session for this user (an invite accepted in its own UI). The
	// request must name this user's account on that backend (or no account), where the user is
	// logged in. Then: the online-play privilege, the session resolved afresh on "PSN" (reused
	// elsewhere), retried every 0.25 s until it carries "Session.CustomAttribute.AllowedCrossPlay",
	// the crossplay decision, and a started joining sequence, or NotifyUserJoinFailure with
	// CrossPlayFailure. Every other end is a Warning line; nothing when another session sequence
	// is under way. A flow whose user signs out of that backend or goes away stops.
	void HandleUISessionJoinRequested(const UE::Online::FUISessionJoinRequested& JoinRequest, UOnlineIntegrationBackend* Backend);

	// Whether a user with (or without) the crossplay privilege may join a session that allows
	// (or refuses) crossplay and was made on the user's own platform (or another one). The
	// game's user settings, when it has some, are asked only for a crossplay session a
	// privileged user wants to join.
	static bool MayJoinSession(bool bCrossPlayPrivilegeGranted, bool bAllowedCrossPlay, bool bOriginIsOwnPlatform);

	// Sessions that join flows keep in the root set while their crossplay decision waits.
	int32 NumPendingJoinDecisions() const { return PendingJoinDecisions.Num(); }

protected:
	void BeginDestroy() override;

	// The steps of the join flow, in order.
	void OnSessionJoinCanPlayOnlineRetrieved(UE::Online::EPrivilegeResults Result, UE::Online::FUISessionJoinRequested JoinRequest, TWeakObjectPtr<UOnlineIntegrationBackend> Backend);
	void OnSessionJoinSessionResolved(USessionInformation* Session, UE::Online::FUISessionJoinRequested JoinRequest, TWeakObjectPtr<UOnlineIntegrationBackend> Backend);
	void RetrySessionJoinRequest(UE::Online::FUISessionJoinRequested JoinRequest, TWeakObjectPtr<UOnlineIntegrationBackend> Backend);
	void OnSessionJoinCrossPlayRetrieved(UE::Online::EPrivilegeResults Result, uint32 DecisionId, FString OriginPlatformName, FName OwnPlatformName, bool bAllowedCrossPlay,
		TWeakObjectPtr<UCommonSessionSubsystem> SessionSubsystem);
	// The flow's text-chat and user-content queries only refresh the caches.
	void OnSessionJoinPrivilegeRetrieved(UE::Online::EPrivilegeResults Result);

private:
	void OnGlobalConfigTitleFileRead(const UE::Online::TOnlineResult<UE::Online::FTitleFileReadFile>& Result);

	// Asks the privilege for one step of the flow, OnAnswer taking the answer (never once this user
	// is gone); false when it was neither asked nor answered.
	template <typename OnAnswerType>
	bool AskPrivilege(UE::Online::EUserPrivileges Privilege, OnAnswerType OnAnswer);
	UCommonSessionSubsystem* GetSessionSubsystem() const;
	// False, with a Warning, when the request is not one this user can act on (any more).
	bool CheckJoinRequest(const UE::Online::FUISessionJoinRequested& JoinRequest, const UOnlineIntegrationBackend* Backend) const;
	// Roots the session until its decision; answers the decision's id.
	uint32 HoldJoinDecision(USessionInformation* Session, UOnlineIntegrationBackend* Backend);
	// Takes the session of the decision out of the root set; null when the decision was released
	// already.
	USessionInformation* ReleaseJoinDecision(uint32 DecisionId);
	// Every decision waiting on that backend (all for null).
	void ReleaseJoinDecisions(const UOnlineIntegrationBackend* Backend);

	// A session a join flow holds in the root set while its crossplay decision waits; released by
	// the decision, by signing out of the request's backend, or when this user goes.
	struct FPendingJoinDecision
	{
		uint32 Id = 0;
		TWeakObjectPtr<USessionInformation> Session;
		TWeakObjectPtr<UOnlineIntegrationBackend> Backend;
	};
	TArray<FPendingJoinDecision> PendingJoinDecisions;
	uint32 NextJoinDecisionId = 0;
};
