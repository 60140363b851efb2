/*
 * Keeps a branch point's sub-flows by number, making each on first request and marking it as a
 * sub-flow.
 */
#include "ControlFlowBranch.h"

#include "ControlFlow.h"

FControlFlowBranch::FControlFlowBranch(FPrivateToken, const FString& InBranchPointName)
	: BranchPointName(InBranchPointName)
{
}

FControlFlow& FControlFlowBranch::AddOrGetBranch(int32 BranchIndex, const FString& BranchName)
{
	if (const TSharedPtr<FControlFlow>* Existing = Branches.Find(BranchIndex))
	{
		return **Existing;
	}
	const TSharedRef<FControlFlow> SubFlow = MakeShared<FControlFlow>(BranchName.IsEmpty() ? FString::Printf("UnnamedBranch_%d", BranchIndex) : BranchName);
	SubFlow->bIsSubFlow = true;
	Branches.Add(BranchIndex, SubFlow);
	// The map's shared pointer keeps the flow alive after the local one goes.
	return *SubFlow;
}
