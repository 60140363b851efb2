#pragma once

#include "CoreUObject.h"
#include "Engine/EngineTypes.h"
#include "Net/RemoteCall.h"

class UActorComponent;
class UGameInstance;
class UNetConnection;

// Something placed in a world: spawned by UWorld::SpawnActor (the world is its outer and holds it),
// begins play with the world (or at once when spawned later), ends play when destroyed or when
// its world is cleaned up. Owns its components.
//
// Net roles: actors spawned by a server or a standalone game have authority; the controller a
// client runs for its own player is an autonomous proxy of the server's. Only player controllers
// (with their replicated components) are replicated, to their owning client; properties are not
// replicated, remote functions carry the state (Net/RemoteCall.h).
class AActor : public UObject
{
	DECLARE_UCLASS(AActor, UObject)
public:
	AActor();

	UWorld* GetWorld() const override;
	// The game instance of the actor's world; null for a world without one.
	UGameInstance* GetGameInstance() const;
	template <typename T>
	T* GetGameInstance() const
	{
		return Cast<T>(GetGameInstance());
	}
	ENetMode GetNetMode() const;

	AActor* GetOwner() const { return Owner.Get(); }
	template <typename T>
	T* GetOwner() const
	{
		return Cast<T>(GetOwner());
	}
	void SetOwner(AActor* NewOwner) { Owner = NewOwner; }

	ENetRole GetLocalRole() const { return Role; }
	ENetRole GetRemoteRole() const { return RemoteRole; }
	void SetRole(ENetRole InRole) { Role = InRole; }
	void SetRemoteRole(ENetRole InRemoteRole) { RemoteRole = InRemoteRole; }
	bool HasAuthority() const { return Role == ROLE_Authority; }
	bool GetIsReplicated() const { return bReplicates; }
	void SetReplicates(bool bInReplicates);

	// Components, in the order they were added.
	const TArray<TObjectPtr<UActorComponent>>& GetComponents() const { return OwnedComponents; }
	template <typename T>
	void GetComponents(TArray<T*>& OutComponents) const
	{
		OutComponents.Reset();
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component))
			{
				OutComponents.Add(Typed);
			}
		}
	}
	// The first component of that class (or a subclass); null when there is none.
	UActorComponent* FindComponentByClass(const UClass* ComponentClass) const;
	template <typename T>
	T* FindComponentByClass() const
	{
		return static_cast<T*>(FindComponentByClass(T::StaticClass()));
	}
	// Adds a component created with this actor as its outer (components made with NewObject or
	// CreateDefaultSubobject inside this actor add themselves). A component added after this
	// actor began play begins play at once. False, with an Error line, for a null component or
	// one that belongs to another actor.
	bool AddComponent(UActorComponent* Component);
	// Ends the component's play and lets it go.
	void RemoveComponent(UActorComponent* Component);

	bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }
	// Removes the actor from its world (ends play with EEndPlayReason::Destroyed); false when it
	// has no world or is already being destroyed.
	bool Destroy();

	// The world calls these: BeginPlay once, then every component's; EndPlay once.
	void DispatchBeginPlay();
	void RouteEndPlay(const EEndPlayReason::Type EndPlayReason);

	// The connection this actor's calls travel over: its owning player controller's (on the server,
	// that player's client; on a client, the server); null when it has none.
	virtual UNetConnection* GetNetConnection() const;

protected:
	// Sends one of this actor's remote functions, or runs its body here: see Net/RemoteCall.h.
	template <typename TOwner, typename... TParams, typename... TArgs>
	void CallRemote(FName FunctionName, void (TOwner::*Body)(TParams...), TArgs&&... Args)
	{
		UE::Net::CallRemote(static_cast<TOwner&>(*this), FunctionName, Body, std::forward<TArgs>(Args)...);
	}

	// Overrides call Super first: the base begins the components.
	virtual void BeginPlay();
	// Overrides call Super: the base ends the components.
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);

private:
	friend class UWorld;

	TWeakObjectPtr<AActor> Owner;
	TArray<TObjectPtr<UActorComponent>> OwnedComponents;
	ENetRole Role = ROLE_Authority;
	ENetRole RemoteRole = ROLE_None;
	bool bReplicates = false;
	bool bActorHasBegunPlay = false;
	bool bActorIsBeingDestroyed = false;
	bool bActorEndedPlay = false;
	// Spawned deferred and not finished yet: the world does not begin its play.
	bool bDeferredSpawn = false;
};
