#pragma once

#include "CoreMinimal.h"

// Names one timer of a timer manager. Invalid until a timer is set through it; clearing the timer
// invalidates the handle that was passed in.
struct FTimerHandle
{
	FTimerHandle() = default;

	bool IsValid() const { return Handle != 0; }
	void Invalidate() { Handle = 0; }
	FString ToString() const { return FString::Printf("%llu", static_cast<unsigned long long>(Handle)); }

	friend bool operator==(const FTimerHandle& A, const FTimerHandle& B) { return A.Handle == B.Handle; }
	friend uint32 GetTypeHash(const FTimerHandle& H) { return GetTypeHash(H.Handle); }

private:
	friend class FTimerManager;
	uint64 Handle = 0;
};
