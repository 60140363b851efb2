/*
 * Ties subsystems to a world: the world is the outer, and the collection creates one only if its
 * class default accepts the world's type.
 */
#include "Subsystems/WorldSubsystem.h"

#include "Engine/World.h"

IMPLEMENT_UCLASS(UWorldSubsystem, "/Script/Engine", CLASS_Abstract)
{
}

UWorld* UWorldSubsystem::GetWorld() const
{
	return Cast<UWorld>(GetOuter());
}

// For callers that are sure of a world; a missing one fails the check.
UWorld& UWorldSubsystem::GetWorldRef() const
{
	UWorld* World = GetWorld();
	check(World);
	return *World;
}

bool UWorldSubsystem::DoesSupportWorldType(const EWorldType::Type WorldType) const
{
	return WorldType == EWorldType::Game || WorldType == EWorldType::Editor || WorldType == EWorldType::PIE;
}

bool FWorldSubsystemCollection::ShouldCreate(const USubsystem& Default, UObject* InOuter) const
{
	const UWorld* World = Cast<UWorld>(InOuter);
	// Unchecked cast: the collection's base type must be UWorldSubsystem or derive from it.
	const UWorldSubsystem& WorldDefault = static_cast<const UWorldSubsystem&>(Default);
	return World && WorldDefault.DoesSupportWorldType(World->WorldType) && Default.ShouldCreateSubsystem(InOuter);
}
