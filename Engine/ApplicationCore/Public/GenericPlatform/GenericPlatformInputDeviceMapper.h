#pragma once

#include "CoreUObject.h"
#include "GenericPlatform/InputDeviceId.h"
#include "GenericPlatform/PlatformUserId.h"

DECLARE_LOG_CATEGORY_EXTERN(LogPlatformInputDeviceMapper, Log, All);

// (new connection state, the device's platform user, the device)
DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnUserInputDeviceConnectionChange, EInputDeviceConnectionState, FPlatformUserId, FInputDeviceId);

// Which platform user owns which input device, on the simulated platform of the current process.
//
// Out of the box user index N is platform user N, platform user 0 is the primary user, and device
// N belongs to platform user N and is connected. Tests and demos script the platform with
// ConnectDevice, DisconnectDevice and SetPrimaryPlatformUser; a device keeps its user while
// disconnected, as pads do when their batteries run out.
class IPlatformInputDeviceMapper
{
public:
	// The mapper of the current process.
	static IPlatformInputDeviceMapper& Get();

	IPlatformInputDeviceMapper() = default;
	virtual ~IPlatformInputDeviceMapper() = default;
	IPlatformInputDeviceMapper(const IPlatformInputDeviceMapper&) = delete;
	IPlatformInputDeviceMapper& operator=(const IPlatformInputDeviceMapper&) = delete;

	virtual FPlatformUserId GetPrimaryPlatformUser() const { return PrimaryUser; }
	// PLATFORMUSERID_NONE for an invalid device.
	virtual FPlatformUserId GetUserForInputDevice(FInputDeviceId DeviceId) const;
	// The user's first connected device, else its first device; INPUTDEVICEID_NONE when it has none.
	virtual FInputDeviceId GetPrimaryInputDeviceForUser(FPlatformUserId UserId) const;
	// Replaces the array with the user's devices, connected or not, in ascending id order;
	// returns how many there are.
	virtual int32 GetAllInputDevicesForUser(FPlatformUserId UserId, TArray<FInputDeviceId>& OutInputDevices) const;
	virtual EInputDeviceConnectionState GetInputDeviceConnectionState(FInputDeviceId DeviceId) const;
	// PLATFORMUSERID_NONE for a negative index.
	virtual FPlatformUserId GetPlatformUserForUserIndex(int32 LocalUserIndex) const;
	// INDEX_NONE for an invalid user.
	virtual int32 GetUserIndexForPlatformUser(FPlatformUserId UserId) const;
	// A legacy controller id is a user index: fills the platform user of that index and its
	// primary device. Answers whether both are valid; a negative id fills both with none.
	virtual bool RemapControllerIdToPlatformUserAndDevice(int32 ControllerId, FPlatformUserId& OutPlatformUser, FInputDeviceId& OutInputDevice) const;

	// Fires after a device was connected, moved to another user or disconnected; the mapping
	// already shows the new state.
	FOnUserInputDeviceConnectionChange& GetOnInputDeviceConnectionChange() { return OnInputDeviceConnectionChange; }

	// Simulated platform. Connects the device to the user (taking it from its previous user) and
	// raises the connection-change event; a device already connected to that user changes nothing.
	// False, with a Warning, for an invalid device or user.
	bool ConnectDevice(FInputDeviceId DeviceId, FPlatformUserId UserId);
	// Marks the device disconnected (it stays with its user) and raises the event. False, with a
	// Warning, for an invalid device or one that is not connected.
	bool DisconnectDevice(FInputDeviceId DeviceId);
	// False, with a Warning, for an invalid user.
	bool SetPrimaryPlatformUser(FPlatformUserId UserId);

private:
	struct FDeviceState
	{
		FPlatformUserId Owner;
		EInputDeviceConnectionState State = EInputDeviceConnectionState::Connected;
	};

	const FDeviceState* FindScripted(FInputDeviceId DeviceId) const { return ScriptedDevices.Find(DeviceId); }
	void SetDeviceState(FInputDeviceId DeviceId, FPlatformUserId Owner, EInputDeviceConnectionState State);

	FPlatformUserId PrimaryUser = FPlatformUserId::CreateFromInternalId(0);
	// Devices whose state was scripted; every other valid device N is user N's and connected.
	TMap<FInputDeviceId, FDeviceState> ScriptedDevices;
	// Scripted devices per owner, in ascending id order.
	TMap<FPlatformUserId, TArray<FInputDeviceId>> ScriptedDevicesByUser;
	FOnUserInputDeviceConnectionChange OnInputDeviceConnectionChange;
};
