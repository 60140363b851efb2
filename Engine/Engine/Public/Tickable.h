#pragma once

#include "CoreMinimal.h"

#include <memory>

// A profiling id; the engine layer keeps no statistics, so it is always empty.
struct TStatId
{
	constexpr bool IsValidStat() const { return false; }
};

#define RETURN_QUICK_DECLARE_CYCLE_STAT(StatName, GroupName) return TStatId();

namespace UE::Engine::Private
{
	struct FTickableObjectList;
}

// An object ticked once per frame by the frame driver while it lives and IsTickable answers true
// (step 2 of the frame, after the core ticker). It belongs to the process that was current when
// it was constructed. Objects constructed during the step first tick in the next frame; an object
// destroyed during the step is not ticked afterwards. Class default objects and objects marked
// for destruction are never ticked.
class FTickableGameObject
{
public:
	FTickableGameObject();
	virtual ~FTickableGameObject();
	FTickableGameObject(const FTickableGameObject&) = delete;
	FTickableGameObject& operator=(const FTickableGameObject&) = delete;

	virtual void Tick(float DeltaTime) = 0;
	virtual bool IsTickable() const { return true; }
	virtual TStatId GetStatId() const = 0;

	// The frame driver's step: ticks every tickable object of the current process.
	static void TickObjects(float DeltaSeconds);
	// Registered objects of the current process.
	static int32 GetNumTickableObjects();

private:
	std::weak_ptr<UE::Engine::Private::FTickableObjectList> OwningList;
};
