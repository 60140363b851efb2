/*
 * A typed wrapper around a device number, with the comparison and hash that maps and sorted lists
 * need, and the states a device can be in. The default value is no device.
 */
#pragma once

#include "CoreUObject.h"

// One physical input device (a pad, a keyboard and mouse ...), as the platform numbers them.
// -1 is no device.
struct FInputDeviceId
{
	DECLARE_USTRUCT(FInputDeviceId)

	constexpr FInputDeviceId() = default;

	static constexpr FInputDeviceId CreateFromInternalId(int32 InInternalId)
	{
		FInputDeviceId Result;
		Result.InternalId = InInternalId;
		return Result;
	}

	constexpr int32 GetId() const { return InternalId; }
	constexpr int32 GetInternalId() const { return InternalId; }
	// Rejects every negative number, so -7 is invalid although it does not equal
	// INPUTDEVICEID_NONE.
	constexpr bool IsValid() const { return InternalId >= 0; }

	friend constexpr bool operator==(const FInputDeviceId& A, const FInputDeviceId& B) { return A.InternalId == B.InternalId; }
	friend constexpr bool operator<(const FInputDeviceId& A, const FInputDeviceId& B) { return A.InternalId < B.InternalId; }
	friend uint32 GetTypeHash(const FInputDeviceId& Id) { return GetTypeHash(Id.InternalId); }

private:
	int32 InternalId = INDEX_NONE;
};

inline constexpr FInputDeviceId INPUTDEVICEID_NONE = FInputDeviceId::CreateFromInternalId(INDEX_NONE);

// The order fixes the values 0 to 3, which the reflection table repeats by hand.
enum class EInputDeviceConnectionState : uint8
{
	Unknown,
	Invalid,
	Disconnected,
	Connected
};

const TCHAR* LexToString(EInputDeviceConnectionState State);
