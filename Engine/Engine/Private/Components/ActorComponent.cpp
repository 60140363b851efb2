/*
 * Ties a component to its owning actor. PostInitProperties and RegisterComponent both hand it to
 * the actor's AddComponent, DestroyComponent hands it back through RemoveComponent, and questions
 * about world, net mode and role are passed on to whatever GetOwner finds.
 */
#include "Components/ActorComponent.h"

#include "GameFramework/Actor.h"

IMPLEMENT_UCLASS(UActorComponent, "/Script/Engine", CLASS_None)
{
}

UActorComponent::UActorComponent() = default;

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	// A class default object is only a template and must not join an actor.
	if (HasAnyFlags(RF_ClassDefaultObject))
	{
		return;
	}
	// Made inside an actor (NewObject with the actor as outer, or a default subobject of its
	// constructor): part of that actor from the start.
	if (AActor* Actor = Cast<AActor>(GetOuter()))
	{
		Actor->AddComponent(this);
	}
}

AActor* UActorComponent::GetOwner() const
{
	if (AActor* Owner = OwnerPrivate.Get())
	{
		return Owner;
	}
	// When no owner is recorded, the outer still identifies the actor.
	return Cast<AActor>(GetOuter());
}

UWorld* UActorComponent::GetWorld() const
{
	const AActor* Owner = GetOwner();
	return Owner ? Owner->GetWorld() : nullptr;
}

ENetMode UActorComponent::GetNetMode() const
{
	const AActor* Owner = GetOwner();
	// Without an owner a component counts as standalone, and its role is ROLE_None.
	return Owner ? Owner->GetNetMode() : NM_Standalone;
}

ENetRole UActorComponent::GetOwnerRole() const
{
	const AActor* Owner = GetOwner();
	return Owner ? Owner->GetLocalRole() : ROLE_None;
}

void UActorComponent::RegisterComponent()
{
	if (bRegistered)
	{
		return;
	}
	if (AActor* Actor = Cast<AActor>(GetOuter()))
	{
		Actor->AddComponent(this);
	}
}

void UActorComponent::DestroyComponent()
{
	if (bIsBeingDestroyed)
	{
		return;
	}
	// Set before RemoveComponent, so a nested DestroyComponent call returns at once.
	bIsBeingDestroyed = true;
	if (AActor* Owner = GetOwner())
	{
		Owner->RemoveComponent(this);
	}
	else
	{
		MarkAsGarbage();
	}
}

void UE::Engine::Private::SetComponentBegunPlay(UActorComponent& Component, bool bBegunPlay)
{
	// Records the flag only; no play event is called from here.
	Component.bHasBegunPlay = bBegunPlay;
}
