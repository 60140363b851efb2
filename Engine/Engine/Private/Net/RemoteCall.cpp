/*
 * Decides where a remote function call on an actor or component should run, and hands the ones
 * that must travel to the net driver. RouteRemoteCall picks run here, send or drop from the
 * function's flags, the actor's local role and its connection; SendRemoteCall then looks the
 * connection up afresh and passes the argument bytes on. Both reduce a component to its owner plus
 * a component name, because role and connection are read from the actor.
 */
#include "Net/RemoteCall.h"

#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "EngineLogs.h"
#include "GameFramework/PlayerController.h"
#include "Net/NetDriver.h"

namespace UE::Net
{
	namespace
	{
		AActor* TargetActor(const UObject& Target, FName& OutComponentName)
		{
			if (const UActorComponent* Component = Cast<UActorComponent>(&Target))
			{
				OutComponentName = Component->GetFName();
				return Component->GetOwner();
			}
			OutComponentName = NAME_None;
			return const_cast<AActor*>(Cast<AActor>(&Target));
		}

		bool IsReplicated(const UObject& Target, const AActor& Actor)
		{
			const UActorComponent* Component = Cast<UActorComponent>(&Target);
			return Actor.GetIsReplicated() && (!Component || Component->GetIsReplicated());
		}

		// The walk starts at the actor itself, so a controller yields itself; with the bound, the
		// actor and at most 15 owners are tried.
		APlayerController* OwningController(const AActor* Actor)
		{
			// Owner chains are short; the bound keeps a cycle from hanging the game.
			for (int32 Depth = 0; Actor && Depth < 16; ++Depth, Actor = Actor->GetOwner())
			{
				if (const APlayerController* Controller = Cast<APlayerController>(Actor))
				{
					return const_cast<APlayerController*>(Controller);
				}
			}
			return nullptr;
		}
	}

	ERemoteCallRoute RouteRemoteCall(const UObject& Target, FName FunctionName)
	{
		const FReflectedFunction* Function = Target.GetClass()->FindFunctionByName(FunctionName);
		if (!Function || !Function->HasAnyFunctionFlags(FUNC_Net))
		{
			UE_LOG(LogNet, Error, "%s.%s is not a registered remote function; the call is dropped", *Target.GetName(), *FunctionName.ToString());
			return ERemoteCallRoute::Drop;
		}
		FName ComponentName;
		const AActor* Actor = TargetActor(Target, ComponentName);
		if (!Actor)
		{
			UE_LOG(LogNet, Warning, "%s.%s: the target has no actor; the call is dropped", *Target.GetName(), *FunctionName.ToString());
			return ERemoteCallRoute::Drop;
		}
		const ENetRole Role = Actor->GetLocalRole();
		const bool bToServer = Function->HasAnyFunctionFlags(FUNC_NetServer);
		// This copy is already the end the call is meant for: the authority for a server call, the
		// autonomous proxy for a client call.
		if (bToServer ? Role == ROLE_Authority : Role == ROLE_AutonomousProxy)
		{
			return ERemoteCallRoute::RunHere;
		}
		const UNetConnection* Connection = Actor->GetNetConnection();
		// The mirror case, where the wanted end is on the other side. Other roles, such as a
		// simulated proxy, match neither test and fall through to the drop.
		if (bToServer ? Role == ROLE_AutonomousProxy : Role == ROLE_Authority)
		{
			if (Connection && Connection->IsOpen() && IsReplicated(Target, *Actor))
			{
				return ERemoteCallRoute::Send;
			}
			const APlayerController* Controller = OwningController(Actor);
			if (!bToServer && !Connection && Controller && Controller->IsLocalController())
			{
				// A listen host's (or standalone game's) own player is its own client.
				return ERemoteCallRoute::RunHere;
			}
		}
		UE_LOG(LogNet, Warning, "%s.%s (%s call) on a %s copy %s; the call is dropped", *Target.GetName(), *FunctionName.ToString(), bToServer ? "server" : "client", LexToString(Role),
			!IsReplicated(Target, *Actor) ? "that does not replicate" : (Connection ? "whose connection is closed" : "without a connection"));
		return ERemoteCallRoute::Drop;
	}

	// Consumes ArgumentBytes and returns nothing: a call that finds no driver, or that the driver
	// refuses, is logged and lost.
	void SendRemoteCall(const UObject& Target, FName FunctionName, TArray<uint8>&& ArgumentBytes)
	{
		FName ComponentName;
		AActor* Actor = TargetActor(Target, ComponentName);
		UNetConnection* Connection = Actor ? Actor->GetNetConnection() : nullptr;
		UNetDriver* Driver = Connection ? Connection->GetDriver() : nullptr;
		if (!Driver || !Driver->SendCall(Connection, Actor, ComponentName, FunctionName, std::move(ArgumentBytes)))
		{
			UE_LOG(LogNet, Warning, "%s.%s: the connection is gone; the call is dropped", *Target.GetName(), *FunctionName.ToString());
		}
	}
}
