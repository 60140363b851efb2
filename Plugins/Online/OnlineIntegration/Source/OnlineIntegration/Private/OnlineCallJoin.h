#pragma once

#include "Async/Future.h"
#include "Containers/Array.h"

namespace UE::OnlineIntegration
{
	// Waits for several online calls at once: completes when every call's future has, with true
	// only when each call answered true; at once, with true, for no calls. Like any continuation
	// it runs on the stack of the promise that completes last. A call whose promise breaks
	// breaks the result too: it never completes.
	TFuture<bool> WhenAllCallsSucceed(TArray<TFuture<bool>>&& Calls);
}
