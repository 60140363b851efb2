#pragma once

#include "ControlFlows.h"

#include <gtest/gtest.h>

// An object whose member functions serve as flow steps, recording what ran in Trace. The loops
// walk "for each step, for each login type" as a sign-in sequence does, with every login a wait
// step whose node is kept in PendingNodes until the test continues it.
class UFlowTestSequence : public UObject
{
	DECLARE_UCLASS(UFlowTestSequence, UObject)
public:
	TArray<FString> Trace;
	TArray<TSharedPtr<FControlFlowNode>> PendingNodes;
	TArray<TArray<FString>> LoginSteps;
	int32 StepIndex = 0;
	int32 TypeIndex = 0;

	void Record(FString Label) { Trace.Add(Label); }
	// Waits until the test continues the node.
	void Wait(TSharedRef<FControlFlowNode> Node, FString Label);
	// Continues its own node before returning.
	void WaitAndContinue(TSharedRef<FControlFlowNode> Node, FString Label);

	EConditionalLoopResult ProcessStep(TSharedRef<FConditionalLoop> Loop);
	EConditionalLoopResult ProcessLoginType(TSharedRef<FConditionalLoop> Loop);
	void ResetTypeIndex() { TypeIndex = 0; }
	void NextStep() { ++StepIndex; }
	void NextType() { ++TypeIndex; }

	FString JoinTrace() const { return FString::Join(Trace, ","); }
	// Continues the oldest pending node; false when none is pending.
	bool ContinueOldest();
};

// Each test runs in a process of its own, with one live sequence object.
class FFlowTestFixture : public ::testing::Test
{
protected:
	FFlowTestFixture();

	FProcessContext Process{"FlowTest"};
	FProcessScope Scope{Process};
	TStrongObjectPtr<UFlowTestSequence> Sequence;
};
