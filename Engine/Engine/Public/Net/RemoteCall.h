#pragma once

#include "CoreUObject.h"
#include "Net/NetSerialization.h"
#include "Serialization/MemoryWriter.h"

#include <type_traits>
#include <utility>

class AActor;
class UActorComponent;

// Reliable remote functions on replicated actor components (and actors).
//
// Declaring one (header): the sender, and its body as a virtual "_Implementation":
//   void Server_Register(const TArray<uint8>& AccountBytes, FName Backend);
//   virtual void Server_Register_Implementation(const TArray<uint8>& AccountBytes, FName Backend);
//   void Client_Joined(const FString& SessionIdStr);
//   virtual void Client_Joined_Implementation(const FString& SessionIdStr);
// Registering (cpp), in the class's reflection block:
//   IMPLEMENT_UCLASS(UMyComponent, "/Script/MyGame", CLASS_None)
//   {
//       Builder.RemoteFunction("Server_Register", &UMyComponent::Server_Register_Implementation, FUNC_NetServer);
//       Builder.RemoteFunction("Client_Joined", &UMyComponent::Client_Joined_Implementation, FUNC_NetClient);
//   }
// Sending (cpp): the sender forwards to CallRemote with the name and the body:
//   void UMyComponent::Server_Register(const TArray<uint8>& AccountBytes, FName Backend)
//   {
//       CallRemote("Server_Register", &UMyComponent::Server_Register_Implementation, AccountBytes, Backend);
//   }
// The component replicates (SetIsReplicatedByDefault(true) in its constructor) and sits on a
// player controller, or on an actor the controller owns. Arguments: Net/NetSerialization.h.
//
// Where the body runs:
//   server function, called on the owning client's copy: sent to the server, run there in its
//     network step; called on the server's copy (authority): run at once.
//   client function, called on the server's copy of a remote player's controller: sent to that
//     player's client, run there in its network step; called on the owning client's own copy, or
//     on the server's copy of a listen host's own controller: run at once.
//   anywhere else (a copy that is neither, a connection that is gone): dropped with a Warning.
// Calls sent over one connection arrive in the order they were made, each once. The receiver
// drops, with a Warning, a call whose bytes do not read as the function's arguments, a call to
// a function that is not remote in that direction, and a server call on an actor that the
// sending connection does not own.
namespace UE::Net
{
	enum class ERemoteCallRoute : uint8
	{
		RunHere,
		Send,
		Drop,
	};

	// Where a call of the named remote function of Target (an actor or one of its components)
	// goes; logs the reason for a drop.
	ERemoteCallRoute RouteRemoteCall(const UObject& Target, FName FunctionName);
	// Queues the call's bytes on the connection that RouteRemoteCall chose.
	void SendRemoteCall(const UObject& Target, FName FunctionName, TArray<uint8>&& ArgumentBytes);

	template <typename TParam, typename TArg>
	void WriteArgument(FArchive& Ar, TArg&& Arg)
	{
		using FValue = std::remove_cvref_t<TParam>;
		if constexpr (std::is_same_v<FValue, std::remove_cvref_t<TArg>>)
		{
			// Saving does not change the value.
			Ar << const_cast<FValue&>(static_cast<const FValue&>(Arg));
		}
		else
		{
			FValue Converted(std::forward<TArg>(Arg));
			Ar << Converted;
		}
	}

	// Runs Body on Target here, or sends the call, or drops it (see above).
	template <typename TOwner, typename... TParams, typename... TArgs>
	void CallRemote(TOwner& Target, FName FunctionName, void (TOwner::*Body)(TParams...), TArgs&&... Args)
	{
		static_assert(sizeof...(TParams) == sizeof...(TArgs), "a remote call passes every argument of its body");
		switch (RouteRemoteCall(Target, FunctionName))
		{
		case ERemoteCallRoute::RunHere:
			(Target.*Body)(std::forward<TArgs>(Args)...);
			break;
		case ERemoteCallRoute::Send:
		{
			TArray<uint8> Bytes;
			Bytes.Reserve(64);
			FMemoryWriter Writer(Bytes);
			(WriteArgument<TParams>(Writer, std::forward<TArgs>(Args)), ...);
			SendRemoteCall(Target, FunctionName, std::move(Bytes));
			break;
		}
		case ERemoteCallRoute::Drop:
			break;
		}
	}
}
