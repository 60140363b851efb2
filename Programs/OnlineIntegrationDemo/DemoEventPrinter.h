#pragma once

#include "CoreUObject.h"
#include "OnlineIntegrationTypes.h"

class UGameInstance;
class ULocalUserInfo;
class UOnlineFriend;
class UOnlineIntegrationBackend;
enum class EOnlineRelationship : uint8;

// An enum value's name, and a backend's provider name ("?" for none), as the demo prints them.
template <typename TEnum>
FString DemoEnumText(TEnum Value)
{
	return StaticEnum<TEnum>()->GetNameStringByValue(static_cast<int64>(Value));
}
const char* DemoBackendName(const UOnlineIntegrationBackend* Backend);

// Prints what one process's online integration reports, each line named after the process:
// every failure event, every join failure and telemetry event of the user subsystem, and the
// friends of a watched local user as they come, change and go.
class UDemoEventPrinter : public UObject
{
	DECLARE_UCLASS(UDemoEventPrinter, UObject)
public:
	void Watch(UGameInstance& GameInstance);
	void WatchFriends(ULocalUserInfo& User);

	void OnJoinFailed(ULocalUserInfo* UserInfo, EUserJoinSessionFailureReason Reason);
	void OnTelemetry(EOnlineSessionFeatureType FeatureType);
	void OnRelationshipChanged(UOnlineFriend* Friend, EOnlineRelationship OldRelationship, UOnlineIntegrationBackend* Backend);

	int32 GetNumJoinFailures() const { return NumJoinFailures; }

	// The friend's nickname on the first backend that has one.
	static FString FriendName(const UOnlineFriend* Friend);
	static FString RelationshipText(const UOnlineFriend* Friend);

private:
	int32 NumJoinFailures = 0;
};
