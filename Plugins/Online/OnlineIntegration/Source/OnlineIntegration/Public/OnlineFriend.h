#pragma once

#include "MVVMViewModelBase.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineUserPresence.h"

class UCommonUserSubsystem;
class ULocalUserInfo;
class UOnlineIntegrationBackend;
class UOnlineUserInfo;
class USessionInformation;

// A relationship on one backend; the numbers are the online services' own.
enum class EOnlineRelationship : uint8
{
	Friend = 0,
	NotFriend = 1,
	InviteSent = 2,
	InviteReceived = 3,
	Blocked = 4
};

// A friend of a local user (its outer) as the user interface shows it: the friend's online user,
// its relationship and presence per backend and the game session it was last found in. Made as
// UOnlineFriendPrivate by the local user's friend list.
class UOnlineFriend : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlineFriend, UMVVMViewModelBase)
	UE_MVVM_FIELDS(RelationshipMap, PresenceMap, GameSession, OnlineUser)
public:
	// NotFriend when the backend has no entry.
	EOnlineRelationship GetRelationshipForBackend(const UOnlineIntegrationBackend* Backend) const;
	UOnlineUserPresence* GetPresence(const UOnlineIntegrationBackend* Backend) const;
	// Offline without a valid presence on the backend.
	EOnlineUserPresenceStatus GetPresenceStatus(const UOnlineIntegrationBackend* Backend) const;
	// Unknown without a valid presence on the backend.
	EOnlineUserPresenceJoinability GetPresenceJoinability(const UOnlineIntegrationBackend* Backend) const;
	EOnlineUserPresenceGameStatus GetPresenceGameStatus(const UOnlineIntegrationBackend* Backend) const;
	// Whether the presence on the backend of any of the online user's links says so.
	bool IsPlayingThisGame() const;
	ULocalUserInfo* GetLocalUserInfo() const;
	UCommonUserSubsystem* GetSubsystem() const;
	// Looks the friend's session on that backend up again; GameSession takes the answer (null
	// included) when it comes.
	void FetchFriendSession(UOnlineIntegrationBackend* Backend);
	UOnlineUserInfo* GetOnlineUser() const { return OnlineUser.Get(); }
	USessionInformation* GetGameSession() const { return GameSession.Get(); }
	const TMap<TObjectPtr<UOnlineIntegrationBackend>, EOnlineRelationship>& GetRelationshipMap() const { return RelationshipMap; }
	const TMap<TObjectPtr<UOnlineIntegrationBackend>, TObjectPtr<UOnlineUserPresence>>& GetPresenceMap() const { return PresenceMap; }

protected:
	TMap<TObjectPtr<UOnlineIntegrationBackend>, EOnlineRelationship> RelationshipMap;
	// Keeps the presence objects alive.
	TMap<TObjectPtr<UOnlineIntegrationBackend>, TObjectPtr<UOnlineUserPresence>> PresenceMap;
	TObjectPtr<USessionInformation> GameSession;
	TObjectPtr<UOnlineUserInfo> OnlineUser;
};
