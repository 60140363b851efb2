#pragma once

#include "CoreUObject.h"
#include "GenericPlatform/InputDeviceId.h"
#include "InputCoreTypes.h"

class FViewport;

enum EInputEvent : int32
{
	IE_Pressed = 0,
	IE_Released = 1,
	IE_Repeat = 2,
	IE_DoubleClick = 3,
	IE_Axis = 4,
	IE_MAX = 5,
};

// One key event as a viewport receives it.
struct FInputKeyEventArgs
{
	// A legacy controller id: the input device is the primary device of that controller's user.
	FInputKeyEventArgs(FViewport* InViewport, int32 InControllerId, const FKey& InKey, EInputEvent InEvent, float InAmountDepressed = 1.0f, bool bInIsTouchEvent = false);
	// An input device: the controller id is the user index of the device's platform user.
	FInputKeyEventArgs(FViewport* InViewport, FInputDeviceId InInputDevice, const FKey& InKey, EInputEvent InEvent, float InAmountDepressed = 1.0f, bool bInIsTouchEvent = false);

	bool IsGamepad() const { return Key.IsGamepadKey(); }

	// May be null (events injected by code, tests).
	FViewport* Viewport = nullptr;
	int32 ControllerId = INDEX_NONE;
	FInputDeviceId InputDevice;
	FKey Key;
	EInputEvent Event = IE_Pressed;
	float AmountDepressed = 1.0f;
	bool bIsTouchEvent = false;
};
