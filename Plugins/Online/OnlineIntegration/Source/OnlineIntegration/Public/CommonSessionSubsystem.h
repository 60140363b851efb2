#pragma once

#include "Misc/Optional.h"
#include "Online/Sessions.h"
#include "Subsystems/GameInstanceSubsystem.h"

// The game-instance subsystem that creates, finds, joins and leaves game sessions.
class UCommonSessionSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UCommonSessionSubsystem, UGameInstanceSubsystem)
public:
	void Initialize(FSubsystemCollectionBase& Collection) override;

	// Parks a platform join request that arrived while signing in was under way; the latest one
	// replaces an earlier one.
	void SetPendingJoinRequest(const UE::Online::FUISessionJoinRequested& JoinRequest);
	const TOptional<UE::Online::FUISessionJoinRequested>& GetPendingJoinRequest() const { return PendingJoinRequest; }

private:
	TOptional<UE::Online::FUISessionJoinRequested> PendingJoinRequest;
};
