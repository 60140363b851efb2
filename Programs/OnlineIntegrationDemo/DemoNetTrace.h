#pragma once

#include "Net/RemoteCallTrace.h"

class FSimulatedNetwork;

// Prints every remote call the run's network delivers, one line each, while it is installed:
//   net Console1 -> Host: DemoPlayerController_3.OnlineIntegration Server_ReceiveMirrorSession("PSN://0100000000000000")
// Session-id texts are shown; every other text only by its length, account ids by their size.
class FDemoNetTrace : public UE::Net::IRemoteCallObserver
{
public:
	explicit FDemoNetTrace(FSimulatedNetwork& InNetwork);
	~FDemoNetTrace() override;
	FDemoNetTrace(const FDemoNetTrace&) = delete;
	FDemoNetTrace& operator=(const FDemoNetTrace&) = delete;

	void OnRemoteCallDelivered(const UE::Net::FRemoteCallTrace& Call) override;
	bool ShowsTextOf(FName FunctionName) const override;

	int32 GetNumCalls() const { return NumCalls; }

private:
	FSimulatedNetwork& Network;
	int32 NumCalls = 0;
};
