#pragma once

#include "Online/Sessions.h"
#include "SessionInformation.h"
#include "SessionSettingsMerge.h"

class UOnlineIntegrationBackend;

// The concrete session information: adopting backend links, applying the services' snapshots
// and updates, and the writers of its fields.
class USessionInformationPrivate : public USessionInformation
{
	DECLARE_UCLASS(USessionInformationPrivate, USessionInformation)
public:
	// Adopts the link (once in Backends; the link's OnlineSession becomes this). The primary link
	// also needs the services' session object: it is applied as a snapshot, becomes
	// SessionBackend, and the session's owner and members are resolved and placed.
	void AddSessionBackend(UOnlineSessionBackendLink* Link, bool bPrimary, const TSharedPtr<const UE::Online::ISession>& Session);
	// Applies a full snapshot of the main session: members placed (none removed), custom settings
	// merged, connection limit stored. The first snapshot starts the recent-players timer.
	// SessionLink's backend supplies the first local user.
	void UpdateFromOnlineSession(const TSharedRef<const UE::Online::ISession>& Session, UOnlineSessionBackendLink* SessionLink);
	// A session update of a session whose link this information owns, as it arrived on Backend:
	// joined members placed, left members removed, settings changes merged. An owner change is
	// not applied.
	void HandleSessionUpdated(const UE::Online::FSessionUpdate& SessionUpdate, UOnlineIntegrationBackend* Backend);
	// Queues this information for the session subsystem's next refresh and looks the main
	// session up once more itself.
	void RefreshCachedData(FDateTime UpdateTimestampUtc) override;

	// Before the main session's owner is known (the host creating it): the member of the user's
	// account becomes the host, or a new member that is not in Members.
	void SetHostUser(UOnlineUserInfo* OnlineUser);
	void SetSessionDefinition(USessionDefinition* InSessionDefinition);
	void SetCurrentProfile(const FName& InCurrentProfile);
	// The host's map has loaded: stores the actor (notified on a change) and publishes presence,
	// also when it did not change.
	void SetGameSessionActor(AGameSession* InGameSessionActor);

private:
	void StartRecentPlayersTimer();
	// Announces what a merge changed: removed, added, updated, then one CustomSettings change.
	void NotifySettingsMerged(const UE::OnlineIntegration::FSessionSettingsMergeResult& Result);
	void SetNumMaxConnections(int32 InNumMaxConnections);
	void HandleRefreshFound(const UE::Online::TOnlineResult<UE::Online::FFindSessions>& Result);
};
