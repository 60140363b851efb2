#pragma once

#include "ControlFlow.h"

// Flows owned by objects and found again by name. The current process keeps each owner's flows:
// a flow while it is newly created (or reset) or executing, a persistent flow for as long as its
// owner lives. A finished or cancelled flow that is not persistent stays findable while something
// else still holds it. The flows of an owner that is gone are dropped (within a frame): a running
// one is cancelled then, or before its next step if that comes first.
class FControlFlowStatics
{
public:
	// A new flow named FlowName owned by Owner. Null, with a Warning line, when Owner is not valid.
	// An earlier flow of the same owner and name is no longer found (Warning) but is not stopped.
	static TSharedPtr<FControlFlow> Create(const UObject* Owner, const FString& FlowName);
	// Like Create, and the flow stays kept and findable whatever its state, until its owner is gone.
	static TSharedPtr<FControlFlow> CreatePersistent(const UObject* Owner, const FString& FlowName);
	// The owner's flow of that name (ignoring case) among its newly created, executing, finished and
	// persistent flows; null when there is none or Owner is not valid. A found flow is kept again
	// until it next finishes, since the caller is about to reuse it.
	static TSharedPtr<FControlFlow> Find(const UObject* Owner, const FString& FlowName);
	// Number of flows kept or still findable for Owner.
	static int32 NumFlows(const UObject* Owner);
};
