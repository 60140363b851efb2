/*
 * Logs the friend relationship changes of one local user, once Listen has bound the handler to
 * that user's delegate.
 */
#include "OnlineIntegrationTestSupport/FriendEventRecorder.h"

#include "LocalUserInfo.h"

IMPLEMENT_UCLASS(UFriendEventRecorder, "/Script/OnlineIntegrationTestSupport", CLASS_None)
{
}

void UFriendEventRecorder::Listen(ULocalUserInfo* User)
{
	User->OnFriendRelationshipChanged.AddDynamic(this, &UFriendEventRecorder::OnRelationshipChanged);
}

void UFriendEventRecorder::OnRelationshipChanged(UOnlineFriend* Friend, EOnlineRelationship OldRelationship, UOnlineIntegrationBackend* Backend)
{
	// The event carries only the old relationship, so the new one is read here, at the time of the
	// event; a null friend counts as NotFriend.
	Changes.Add({Friend, OldRelationship, Friend ? Friend->GetRelationshipForBackend(Backend) : EOnlineRelationship::NotFriend, Backend});
}
