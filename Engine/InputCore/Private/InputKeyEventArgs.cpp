/*
 * Builds key events from either a controller id or an input device id, asking the platform's
 * device mapper for the other, so that both are filled in whichever constructor is used.
 */
#include "InputKeyEventArgs.h"

#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"

IMPLEMENT_UENUM(EInputEvent, "/Script/Engine", {"IE_Pressed", 0}, {"IE_Released", 1}, {"IE_Repeat", 2}, {"IE_DoubleClick", 3}, {"IE_Axis", 4}, {"IE_MAX", 5})

FInputKeyEventArgs::FInputKeyEventArgs(FViewport* InViewport, int32 InControllerId, const FKey& InKey, EInputEvent InEvent, float InAmountDepressed, bool bInIsTouchEvent)
	: Viewport(InViewport)
	, ControllerId(InControllerId)
	, Key(InKey)
	, Event(InEvent)
	, AmountDepressed(InAmountDepressed)
	, bIsTouchEvent(bInIsTouchEvent)
{
	// The mapper reports a user as well, but the event does not keep it; InputDevice is set by
	// this call.
	FPlatformUserId UnusedUser;
	IPlatformInputDeviceMapper::Get().RemapControllerIdToPlatformUserAndDevice(InControllerId, UnusedUser, InputDevice);
}

FInputKeyEventArgs::FInputKeyEventArgs(FViewport* InViewport, FInputDeviceId InInputDevice, const FKey& InKey, EInputEvent InEvent, float InAmountDepressed, bool bInIsTouchEvent)
	: Viewport(InViewport)
	, InputDevice(InInputDevice)
	, Key(InKey)
	, Event(InEvent)
	, AmountDepressed(InAmountDepressed)
	, bIsTouchEvent(bInIsTouchEvent)
{
	// The index is found in two steps, from device to owning user and from user to index.
	const IPlatformInputDeviceMapper& Mapper = IPlatformInputDeviceMapper::Get();
	ControllerId = Mapper.GetUserIndexForPlatformUser(Mapper.GetUserForInputDevice(InInputDevice));
}
