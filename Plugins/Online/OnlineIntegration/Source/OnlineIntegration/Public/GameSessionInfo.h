#pragma once

#include "CommonSessionTypes.h"
#include "MVVMViewModelBase.h"

// A view model of a game session's platform and external sessions, offered to the game; the
// module never creates or fills one.
class UGameSessionInfo : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UGameSessionInfo, UMVVMViewModelBase)
	UE_MVVM_FIELDS(bIsCrossPlaySession, PlatformSession, ExternalSession, SessionIdString)
public:
	// Leaves every field as it is.
	void Initialize(const FCommonSession& InPlatformSession, const TOptional<FCommonSession>& InExternalSession = TOptional<FCommonSession>());
	// Empty.
	FString MakeSessionIdString() const;

	bool IsCrossPlaySession() const { return bIsCrossPlaySession; }
	const FCommonSession& GetPlatformSession() const { return PlatformSession; }
	const FCommonSession& GetExternalSession() const { return ExternalSession; }
	const FString& GetSessionIdString() const { return SessionIdString; }

private:
	bool bIsCrossPlaySession = false;
	FCommonSession PlatformSession;
	FCommonSession ExternalSession;
	FString SessionIdString;
};
