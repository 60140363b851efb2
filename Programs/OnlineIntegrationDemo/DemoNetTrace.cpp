/*
 * Installs itself as the network's remote call observer on construction and withdraws on
 * destruction, so the network must outlive it. Delivered calls are counted and printed as sender,
 * receiver, target and function, while ShowsTextOf lets text arguments through for three listed
 * functions.
 */
#include "DemoNetTrace.h"

#include "Simulation/SimulatedNetwork.h"

#include <cstdio>

FDemoNetTrace::FDemoNetTrace(FSimulatedNetwork& InNetwork) : Network(InNetwork)
{
	Network.SetRemoteCallObserver(this);
}

FDemoNetTrace::~FDemoNetTrace()
{
	// Another observer may have been installed since; clearing it unconditionally would cut that
	// one off.
	if (Network.GetRemoteCallObserver() == this)
	{
		Network.SetRemoteCallObserver(nullptr);
	}
}

void FDemoNetTrace::OnRemoteCallDelivered(const UE::Net::FRemoteCallTrace& Call)
{
	++NumCalls;
	const FString Target = Call.ComponentName.IsNone() ? Call.OwnerName : FString::Printf("%s.%s", *Call.OwnerName, *Call.ComponentName.ToString());
	std::printf("  net %s -> %s: %s %s(%s)\n", *Call.SenderProcess, *Call.ReceiverProcess, *Target, *Call.FunctionName.ToString(), *Call.Arguments);
}

bool FDemoNetTrace::ShowsTextOf(FName FunctionName) const
{
	// These carry session-id texts (and a mirror's creation parameters), which are no secret.
	static const FName Public[] = {FName("Client_RequestHostMirrorSession"), FName("Client_ReceiveMirrorSession"), FName("Server_ReceiveMirrorSession")};
	for (const FName& Name : Public)
	{
		if (Name == FunctionName)
		{
			return true;
		}
	}
	return false;
}
