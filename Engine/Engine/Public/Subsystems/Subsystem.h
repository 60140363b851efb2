#pragma once

#include "CoreUObject.h"

class FSubsystemCollectionBase;

// An object whose lifetime follows its owner's (a game instance, a world): the owner's collection
// creates one per qualifying class and initialises and deinitialises them with the owner.
class USubsystem : public UObject
{
	DECLARE_UCLASS(USubsystem, UObject)
public:
	// Asked of the class default object before an instance is made; Outer is the would-be owner.
	virtual bool ShouldCreateSubsystem(UObject* Outer) const { return true; }
	// Runs once, after creation. Declare what must start first with Collection.InitializeDependency.
	virtual void Initialize(FSubsystemCollectionBase& Collection) {}
	// Runs once when the owner shuts down, in reverse order of initialisation.
	virtual void Deinitialize() {}
};

#include "Subsystems/SubsystemCollection.h"
