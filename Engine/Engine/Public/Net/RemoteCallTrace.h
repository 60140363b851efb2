#pragma once

#include "CoreMinimal.h"

// A trace of the reliable remote calls that the simulated network delivers, for demos and tests
// that show the traffic between processes. Install an observer on the run's network:
//   Simulation.GetNetwork().SetRemoteCallObserver(&MyObserver);
// It is told of each call on the receiving process, after the call was checked and before its
// body runs; calls that run where they are made (a listen host's own player) never travel and are
// not traced. Without an observer the network does no work for it.
namespace UE::Net
{
	struct FRemoteCallTrace
	{
		FString SenderProcess;
		FString ReceiverProcess;
		// The receiver's copy of the actor the call is for, and the component's name (None for a
		// call on the actor itself).
		FString OwnerName;
		FName ComponentName;
		FName FunctionName;
		bool bToServer = false;
		// The arguments as UObject/RemoteCallSummary.h describes them: never a byte array's content,
		// and text only for functions whose text the observer declares public.
		FString Arguments;
	};

	class IRemoteCallObserver
	{
	public:
		virtual ~IRemoteCallObserver() = default;
		virtual void OnRemoteCallDelivered(const FRemoteCallTrace& Call) = 0;
		// Whether the text arguments of this function may be shown; otherwise only their length.
		virtual bool ShowsTextOf(FName FunctionName) const
		{
			(void)FunctionName;
			return false;
		}
	};
}
