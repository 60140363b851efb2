#pragma once

#include "ControlFlowNode.h"

// One pass of a conditional loop, handed to the loop's definer. The definer is called once per
// pass, queues the pass's steps on the flow it gets from CheckConditionFirst or RunLoopFirst, and
// answers RunLoop or LoopFinished. After a pass has run, the definer is called again.
class FConditionalLoop
{
	struct FPrivateToken
	{
		explicit FPrivateToken() = default;
	};

public:
	FConditionalLoop(FPrivateToken, UE::ControlFlows::Private::FControlFlowName InLoopName);

	// The steps of this pass, guarded by the answer: RunLoop runs them, LoopFinished drops them and
	// ends the loop (a while loop). This is also what a definer that queues nothing gets.
	FControlFlow& CheckConditionFirst();
	// The steps of this pass, which run whatever the answer; LoopFinished ends the loop after them
	// (a do-while loop).
	FControlFlow& RunLoopFirst();

	const FString& GetLoopName() const { return LoopName.Get(); }

private:
	friend class FControlFlow;

	FControlFlow& GetOrMakePassFlow();

	UE::ControlFlows::Private::FControlFlowName LoopName;
	TSharedPtr<FControlFlow> PassFlow;
	bool bRunLoopFirst = false;
};
