#pragma once

#include "Engine/EngineTypes.h"
#include "Subsystems/Subsystem.h"

class UWorld;

// One instance per world whose type the class supports (DoesSupportWorldType) and whose default
// object agrees (ShouldCreateSubsystem). Created and initialised when the world is initialised,
// told when play begins, deinitialised when the world is cleaned up. The world is the outer.
class UWorldSubsystem : public USubsystem
{
	DECLARE_UCLASS(UWorldSubsystem, USubsystem)
public:
	UWorld* GetWorld() const override;
	// The owning world; only while it exists.
	UWorld& GetWorldRef() const;

	// Called by UWorld::BeginPlay, before the world's actors begin play.
	virtual void OnWorldBeginPlay(UWorld& InWorld) {}

protected:
	// Game, Editor and PIE worlds by default.
	virtual bool DoesSupportWorldType(const EWorldType::Type WorldType) const;

	friend class FWorldSubsystemCollection;
};

// The world's collection: adds the world-type condition to ShouldCreateSubsystem.
class FWorldSubsystemCollection : public FSubsystemCollection<UWorldSubsystem>
{
protected:
	bool ShouldCreate(const USubsystem& Default, UObject* InOuter) const override;
};
