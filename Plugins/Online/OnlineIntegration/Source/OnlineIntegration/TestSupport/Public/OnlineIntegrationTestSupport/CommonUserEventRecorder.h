#pragma once

#include "CommonUserSubsystem.h"
#include "CoreUObject.h"
#include "OnlineIntegrationTypes.h"

class ULocalUserInfo;
class UOnlineCrossplayConfirmationQuery;

// Hears the user subsystem's Blueprint events, as a game's widget would.
class UCommonUserEventRecorder : public UObject
{
	DECLARE_UCLASS(UCommonUserEventRecorder, UObject)
public:
	// Binds the recorder to the subsystem's join-failure, crossplay-query and login-process events.
	void Listen(UCommonUserSubsystem* Users);

	void OnJoinFailed(ULocalUserInfo* UserInfo, EUserJoinSessionFailureReason Reason);
	void OnCrossplayQuery(ULocalUserInfo* UserInfo, UOnlineCrossplayConfirmationQuery* Query);
	void OnLoginProcessUpdated(bool bHasStarted);

	TArray<TPair<ULocalUserInfo*, EUserJoinSessionFailureReason>> JoinFailures;
	TArray<TPair<ULocalUserInfo*, TObjectPtr<UOnlineCrossplayConfirmationQuery>>> CrossplayQueries;
	TArray<bool> LoginProcessUpdates;
};
