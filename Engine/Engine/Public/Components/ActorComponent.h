#pragma once

#include "CoreUObject.h"
#include "Engine/EngineTypes.h"
#include "Net/RemoteCall.h"

class AActor;
class UActorComponent;

namespace UE::Engine::Private
{
	void SetComponentBegunPlay(UActorComponent& Component, bool bBegunPlay);
}

// A piece of behaviour attached to an actor. Its outer is its actor: creating it with
// NewObject<T>(Actor) or CreateDefaultSubobject<T>(Name) inside the actor's constructor adds it to
// the actor; it begins play with the actor (or at once when added later) and ends play with it.
class UActorComponent : public UObject
{
	DECLARE_UCLASS(UActorComponent, UObject)
public:
	UActorComponent();

	AActor* GetOwner() const;
	template <typename T>
	T* GetOwner() const
	{
		return Cast<T>(GetOwner());
	}
	UWorld* GetWorld() const override;
	ENetMode GetNetMode() const;
	ENetRole GetOwnerRole() const;

	// Adds the component to its outer actor, when not yet added.
	void RegisterComponent();
	bool IsRegistered() const { return bRegistered; }
	// Ends play and removes the component from its actor.
	void DestroyComponent();
	bool IsBeingDestroyed() const { return bIsBeingDestroyed; }

	bool HasBegunPlay() const { return bHasBegunPlay; }
	// Called once by the actor when it (or, later added, the component) begins play.
	virtual void BeginPlay() {}
	// Called once by the actor when it ends play or the component is removed.
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason) {}

	// For the constructor: the component replicates wherever its actor does.
	void SetIsReplicatedByDefault(bool bNewReplicates) { bReplicates = bNewReplicates; }
	void SetIsReplicated(bool bNewReplicates) { bReplicates = bNewReplicates; }
	bool GetIsReplicated() const { return bReplicates; }

protected:
	void PostInitProperties() override;

	// Sends one of this component's remote functions, or runs its body here: see Net/RemoteCall.h.
	//   CallRemote("Server_Register", &UMyComponent::Server_Register_Implementation, Bytes, Backend);
	template <typename TOwner, typename... TParams, typename... TArgs>
	void CallRemote(FName FunctionName, void (TOwner::*Body)(TParams...), TArgs&&... Args)
	{
		UE::Net::CallRemote(static_cast<TOwner&>(*this), FunctionName, Body, std::forward<TArgs>(Args)...);
	}

private:
	friend class AActor;
	friend void UE::Engine::Private::SetComponentBegunPlay(UActorComponent&, bool);

	TWeakObjectPtr<AActor> OwnerPrivate;
	bool bRegistered = false;
	bool bHasBegunPlay = false;
	bool bIsBeingDestroyed = false;
	bool bReplicates = false;
};
