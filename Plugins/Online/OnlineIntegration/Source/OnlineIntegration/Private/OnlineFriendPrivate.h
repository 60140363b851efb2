#pragma once

#include "Online/Presence.h"
#include "OnlineFriend.h"

class UOnlineUserPresencePrivate;

// The writers of a friend and the presence handlers that keep its game session current.
class UOnlineFriendPrivate : public UOnlineFriend
{
	DECLARE_UCLASS(UOnlineFriendPrivate, UOnlineFriend)
public:
	// Notifies RelationshipMap when the entry is new or its value changes.
	void SetRelationshipForBackend(EOnlineRelationship Relationship, UOnlineIntegrationBackend* Backend);
	void SetOnlineUser(UOnlineUserInfo* InOnlineUser);
	void SetGameSession(USessionInformation* InGameSession);

	// A presence query's answer for the backend.
	void InitPresence(const TSharedRef<const UE::Online::FUserPresence>& Presence, UOnlineIntegrationBackend* Backend);
	// A presence change the services reported for the backend.
	void HandlePresenceUpdated(const UE::Online::FPresenceUpdated& PresenceUpdated, UOnlineIntegrationBackend* Backend);
	// Decides from the presence whether the friend's game session is looked up again.
	void EnsureSessionUpToDate(UOnlineUserPresence* Presence);

private:
	void ApplyPresence(const UE::Online::FUserPresence& Presence, UOnlineIntegrationBackend* Backend);
	// The session look-ups the decision starts; each answer replaces GameSession.
	void LookUpFriendSession(UOnlineIntegrationBackend* Backend);
	void ResolvePublishedSession(const UE::Online::FOnlineSessionId& SessionId);
};
