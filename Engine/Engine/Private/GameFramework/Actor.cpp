/*
 * Carries an actor and its components through begin and end of play, and answers questions about
 * its world, net mode and connection. The world calls DispatchBeginPlay and RouteEndPlay, which
 * guard the overridable BeginPlay and EndPlay with flags so that each runs at most once. Both then
 * sweep the components again, relying on the per-component play state to make repeats harmless. An
 * actor that has ended play cannot begin again.
 */
#include "GameFramework/Actor.h"

#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "GameFramework/PlayerController.h"

IMPLEMENT_UCLASS(AActor, "/Script/Engine", CLASS_None)
{
}

namespace
{
	// The actor keeps each component's play state, so an override that skips Super still begins
	// and ends exactly once.
	void BeginComponentPlay(UActorComponent* Component)
	{
		if (Component && !Component->HasBegunPlay() && !Component->IsBeingDestroyed())
		{
			// Changed before the call, so a component that gets back here from its own BeginPlay
			// is not begun twice.
			UE::Engine::Private::SetComponentBegunPlay(*Component, true);
			Component->BeginPlay();
		}
	}

	void EndComponentPlay(UActorComponent* Component, EEndPlayReason::Type Reason)
	{
		if (Component && Component->HasBegunPlay())
		{
			UE::Engine::Private::SetComponentBegunPlay(*Component, false);
			Component->EndPlay(Reason);
		}
	}
}

AActor::AActor() = default;

UWorld* AActor::GetWorld() const
{
	// The world is the actor's outer, so an actor created under anything else has no world,
	// reports NM_Standalone and cannot be destroyed through Destroy.
	return Cast<UWorld>(GetOuter());
}

UGameInstance* AActor::GetGameInstance() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetGameInstance() : nullptr;
}

ENetMode AActor::GetNetMode() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetNetMode() : NM_Standalone;
}

void AActor::SetReplicates(bool bInReplicates)
{
	bReplicates = bInReplicates;
	// Only fills in a missing remote role on the authority; a role already chosen stays. Turning
	// replication off does not put the remote role back.
	if (bReplicates && RemoteRole == ROLE_None && Role == ROLE_Authority)
	{
		RemoteRole = ROLE_SimulatedProxy;
	}
}

UActorComponent* AActor::FindComponentByClass(const UClass* ComponentClass) const
{
	for (UActorComponent* Component : OwnedComponents)
	{
		if (Component && Component->IsA(ComponentClass))
		{
			return Component;
		}
	}
	return nullptr;
}

bool AActor::AddComponent(UActorComponent* Component)
{
	if (!Component)
	{
		UE_LOG(LogEngine, Error, "AddComponent: %s was given no component", *GetName());
		return false;
	}
	AActor* OuterActor = Cast<AActor>(Component->GetOuter());
	// The component must have been created with this actor as its outer, and must not already be
	// owned by another one.
	if (OuterActor != this || (Component->OwnerPrivate.IsValid() && Component->OwnerPrivate.Get() != this))
	{
		UE_LOG(LogEngine, Error, "AddComponent: %s belongs to %s, not to %s", *Component->GetName(), OuterActor ? *OuterActor->GetName() : "None", *GetName());
		return false;
	}
	// Adding the same component twice is harmless: it is listed once and its play state prevents a
	// second begin.
	if (!OwnedComponents.Contains(Component))
	{
		OwnedComponents.Add(TObjectPtr<UActorComponent>(Component));
	}
	Component->OwnerPrivate = this;
	Component->bRegistered = true;
	if (bActorHasBegunPlay && !bActorEndedPlay)
	{
		BeginComponentPlay(Component);
	}
	return true;
}

void AActor::RemoveComponent(UActorComponent* Component)
{
	if (!Component || !OwnedComponents.Contains(Component))
	{
		return;
	}
	// Ends play while the component is still registered and listed, so its EndPlay can still reach
	// its actor.
	EndComponentPlay(Component, EEndPlayReason::Destroyed);
	Component->bRegistered = false;
	Component->MarkAsGarbage();
	OwnedComponents.Remove(Component);
}

bool AActor::Destroy()
{
	UWorld* World = GetWorld();
	return World && !bActorIsBeingDestroyed && World->DestroyActor(this);
}

void AActor::DispatchBeginPlay()
{
	if (bActorHasBegunPlay || bActorEndedPlay)
	{
		return;
	}
	// Set before BeginPlay, so components added from inside it begin at once through AddComponent,
	// and a nested dispatch returns early.
	bActorHasBegunPlay = true;
	BeginPlay();
	// Components added by BeginPlay, or whose actor's override skipped Super.
	for (int32 Index = 0; Index < OwnedComponents.Num(); ++Index)
	{
		BeginComponentPlay(OwnedComponents[Index]);
	}
}

void AActor::BeginPlay()
{
	for (int32 Index = 0; Index < OwnedComponents.Num(); ++Index)
	{
		// The loop goes by index and rereads the count, since a component's BeginPlay may add more
		// components.
		BeginComponentPlay(OwnedComponents[Index]);
	}
}

void AActor::RouteEndPlay(const EEndPlayReason::Type EndPlayReason)
{
	if (bActorEndedPlay)
	{
		return;
	}
	// Also stops AddComponent from starting components while the actor is ending.
	bActorEndedPlay = true;
	// An actor that never began gets no EndPlay, yet it is marked as ended and so can no longer
	// begin.
	if (bActorHasBegunPlay)
	{
		EndPlay(EndPlayReason);
	}
	for (int32 Index = 0; Index < OwnedComponents.Num(); ++Index)
	{
		// Catches components missed by an EndPlay override that skips Super; those already ended
		// are passed over.
		EndComponentPlay(OwnedComponents[Index], EndPlayReason);
	}
}

void AActor::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	for (int32 Index = 0; Index < OwnedComponents.Num(); ++Index)
	{
		EndComponentPlay(OwnedComponents[Index], EndPlayReason);
	}
}

UNetConnection* AActor::GetNetConnection() const
{
	// Owner chains are short; the bound keeps a cycle from hanging the game.
	const AActor* Owner = GetOwner();
	for (int32 Depth = 0; Owner && Depth < 16; ++Depth, Owner = Owner->GetOwner())
	{
		// The search starts at the owner, not at this actor, and the first controller found
		// decides, even if its connection is null.
		if (const APlayerController* Controller = Cast<APlayerController>(Owner))
		{
			return Controller->GetNetConnection();
		}
	}
	return nullptr;
}
