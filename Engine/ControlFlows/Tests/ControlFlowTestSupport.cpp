/*
 * Supplies the steps and loop definers that the tests queue on their flows. ProcessStep and
 * ProcessLoginType form a nested loop over LoginSteps; they only read StepIndex and TypeIndex,
 * which the steps they queue move on. Wait parks its node in PendingNodes, and ContinueOldest
 * releases the nodes in order of arrival.
 */
#include "ControlFlowTestSupport.h"

IMPLEMENT_UCLASS(UFlowTestSequence, "/Script/ControlFlowsTests", CLASS_None)
{
}

void UFlowTestSequence::Wait(TSharedRef<FControlFlowNode> Node, FString Label)
{
	Trace.Add(Label);
	PendingNodes.Add(Node);
}

void UFlowTestSequence::WaitAndContinue(TSharedRef<FControlFlowNode> Node, FString Label)
{
	Trace.Add(Label);
	Node->ContinueFlow();
}

EConditionalLoopResult UFlowTestSequence::ProcessStep(TSharedRef<FConditionalLoop> Loop)
{
	if (!LoginSteps.IsValidIndex(StepIndex))
	{
		return EConditionalLoopResult::LoopFinished;
	}
	FControlFlow& Pass = Loop->CheckConditionFirst();
	const FString Step = FString::FromInt(StepIndex);
	// TypeIndex is reset before the inner loop, or a step after one with two logins would start at
	// type 2. NextStep comes last because the inner definer reads StepIndex on each round.
	Pass.QueueFunction(FString(), this, &UFlowTestSequence::Record, "Begin" + Step)
		.QueueFunction(FString(), this, &UFlowTestSequence::ResetTypeIndex)
		.QueueConditionalLoop(FString(), this, &UFlowTestSequence::ProcessLoginType)
		.QueueFunction(FString(), this, &UFlowTestSequence::Record, "End" + Step)
		.QueueFunction(FString(), this, &UFlowTestSequence::NextStep);
	return EConditionalLoopResult::RunLoop;
}

EConditionalLoopResult UFlowTestSequence::ProcessLoginType(TSharedRef<FConditionalLoop> Loop)
{
	if (!LoginSteps.IsValidIndex(StepIndex) || !LoginSteps[StepIndex].IsValidIndex(TypeIndex))
	{
		return EConditionalLoopResult::LoopFinished;
	}
	Loop->CheckConditionFirst()
		.QueueWait(FString(), this, &UFlowTestSequence::Wait, LoginSteps[StepIndex][TypeIndex])
		.QueueFunction(FString(), this, &UFlowTestSequence::NextType);
	return EConditionalLoopResult::RunLoop;
}

bool UFlowTestSequence::ContinueOldest()
{
	if (PendingNodes.IsEmpty())
	{
		return false;
	}
	const TSharedPtr<FControlFlowNode> Node = PendingNodes[0];
	// Removed before the continue, which may run the next Wait and add to this array.
	PendingNodes.RemoveAt(0);
	Node->ContinueFlow();
	return true;
}

FFlowTestFixture::FFlowTestFixture()
{
	Sequence.Reset(NewObject<UFlowTestSequence>());
}
