/*
 * Lets a loop's definer fill in the steps of one pass and choose whether that pass also runs when
 * the loop ends.
 */
#include "ConditionalLoop.h"

#include "ControlFlow.h"

FConditionalLoop::FConditionalLoop(FPrivateToken, UE::ControlFlows::Private::FControlFlowName InLoopName)
	: LoopName(std::move(InLoopName))
{
}

FControlFlow& FConditionalLoop::CheckConditionFirst()
{
	bRunLoopFirst = false;
	return GetOrMakePassFlow();
}

FControlFlow& FConditionalLoop::RunLoopFirst()
{
	bRunLoopFirst = true;
	return GetOrMakePassFlow();
}

FControlFlow& FConditionalLoop::GetOrMakePassFlow()
{
	if (!PassFlow)
	{
		PassFlow = MakeShared<FControlFlow>(LoopName.Share());
		// Makes ExecuteFlow refuse the pass on its own.
		PassFlow->bIsSubFlow = true;
	}
	return *PassFlow;
}
