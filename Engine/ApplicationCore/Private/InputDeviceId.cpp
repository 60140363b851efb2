/*
 * Registers the device id and its connection state for reflection, and names a state as text. The
 * numbers listed for the enum must match the order of its declaration.
 */
#include "GenericPlatform/InputDeviceId.h"

IMPLEMENT_USTRUCT(FInputDeviceId, "/Script/ApplicationCore")
{
	Builder.Property("InternalId", &FInputDeviceId::InternalId);
}

IMPLEMENT_UENUM(EInputDeviceConnectionState, "/Script/ApplicationCore", {"Unknown", 0}, {"Invalid", 1}, {"Disconnected", 2}, {"Connected", 3})

const TCHAR* LexToString(EInputDeviceConnectionState State)
{
	switch (State)
	{
	case EInputDeviceConnectionState::Invalid:
		return TEXT("Invalid");
	case EInputDeviceConnectionState::Disconnected:
		return TEXT("Disconnected");
	case EInputDeviceConnectionState::Connected:
		return TEXT("Connected");
	// Covers Unknown and values outside the enum.
	default:
		return TEXT("Unknown");
	}
}
