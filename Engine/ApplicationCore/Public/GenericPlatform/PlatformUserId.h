/*
 * A typed wrapper around a platform user number, kept distinct from device ids so that the two
 * cannot be mixed up in a call. It can be compared, ordered and hashed by that number.
 */
#pragma once

#include "CoreUObject.h"

// A user of the platform (a signed-in profile), as the platform numbers them. -1 is no user.
struct FPlatformUserId
{
	DECLARE_USTRUCT(FPlatformUserId)

	constexpr FPlatformUserId() = default;

	static constexpr FPlatformUserId CreateFromInternalId(int32 InInternalId)
	{
		FPlatformUserId Result;
		Result.InternalId = InInternalId;
		return Result;
	}

	constexpr int32 GetInternalId() const { return InternalId; }
	// Only -1 is invalid here, whereas a device id rejects every negative number.
	constexpr bool IsValid() const { return InternalId != INDEX_NONE; }

	friend constexpr bool operator==(const FPlatformUserId& A, const FPlatformUserId& B) { return A.InternalId == B.InternalId; }
	friend constexpr bool operator<(const FPlatformUserId& A, const FPlatformUserId& B) { return A.InternalId < B.InternalId; }
	friend uint32 GetTypeHash(const FPlatformUserId& Id) { return GetTypeHash(Id.InternalId); }

private:
	int32 InternalId = INDEX_NONE;
};

inline constexpr FPlatformUserId PLATFORMUSERID_NONE = FPlatformUserId::CreateFromInternalId(INDEX_NONE);
