#pragma once

#include "CoreUObject.h"
#include "OnlineFriend.h"

class ULocalUserInfo;
class UOnlineIntegrationBackend;

// Hears a local user's Blueprint friend event, as a game's widget would.
class UFriendEventRecorder : public UObject
{
	DECLARE_UCLASS(UFriendEventRecorder, UObject)
public:
	void Listen(ULocalUserInfo* User);
	void OnRelationshipChanged(UOnlineFriend* Friend, EOnlineRelationship OldRelationship, UOnlineIntegrationBackend* Backend);

	struct FChange
	{
		UOnlineFriend* Friend = nullptr;
		EOnlineRelationship Old = EOnlineRelationship::NotFriend;
		// The friend's relationship on the backend when the event came.
		EOnlineRelationship New = EOnlineRelationship::NotFriend;
		UOnlineIntegrationBackend* Backend = nullptr;
	};
	TArray<FChange> Changes;
};
