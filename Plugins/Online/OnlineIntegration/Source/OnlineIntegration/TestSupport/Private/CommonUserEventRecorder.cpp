/*
 * Keeps a log of what a user subsystem broadcasts, for a test to inspect afterwards. Listen binds
 * one handler per delegate, and each handler appends to its own array in the order of the
 * broadcasts, so a repeated event shows up as a second entry.
 */
#include "OnlineIntegrationTestSupport/CommonUserEventRecorder.h"

#include "CommonUserTypes.h"

IMPLEMENT_UCLASS(UCommonUserEventRecorder, "/Script/OnlineIntegrationTestSupport", CLASS_None)
{
}

void UCommonUserEventRecorder::Listen(UCommonUserSubsystem* Users)
{
	// Users is dereferenced without a check, so it must exist before Listen. Only broadcasts after
	// the binding are recorded.
	Users->OnLocalUserFailedSessionJoin.AddDynamic(this, &UCommonUserEventRecorder::OnJoinFailed);
	Users->OnLocalUserQueriesJoinCrossplay.AddDynamic(this, &UCommonUserEventRecorder::OnCrossplayQuery);
	Users->mOnEOSLoginProcessUpdated.AddDynamic(this, &UCommonUserEventRecorder::OnLoginProcessUpdated);
}

void UCommonUserEventRecorder::OnJoinFailed(ULocalUserInfo* UserInfo, EUserJoinSessionFailureReason Reason)
{
	JoinFailures.Add({UserInfo, Reason});
}

void UCommonUserEventRecorder::OnCrossplayQuery(ULocalUserInfo* UserInfo, UOnlineCrossplayConfirmationQuery* Query)
{
	CrossplayQueries.Add({UserInfo, Query});
}

void UCommonUserEventRecorder::OnLoginProcessUpdated(bool bHasStarted)
{
	LoginProcessUpdates.Add(bHasStarted);
}
