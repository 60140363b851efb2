#pragma once

#include "ControlFlowNode.h"

// A branch point, handed to its definer when the flow reaches it. The definer adds numbered
// sub-flows and answers the number of the one to run; that sub-flow's steps run in place of the
// branch point, then the flow goes on.
class FControlFlowBranch
{
	struct FPrivateToken
	{
		explicit FPrivateToken() = default;
	};

public:
	FControlFlowBranch(FPrivateToken, const FString& InBranchPointName);

	// The sub-flow numbered BranchIndex, added on first use. One added without a name is named
	// "UnnamedBranch_<number>"; the name given on first use stays.
	FControlFlow& AddOrGetBranch(int32 BranchIndex, const FString& BranchName = FString());
	bool HasBranch(int32 BranchIndex) const { return Branches.Contains(BranchIndex); }
	int32 NumBranches() const { return Branches.Num(); }
	const FString& GetBranchPointName() const { return BranchPointName; }

private:
	friend class FControlFlow;

	FString BranchPointName;
	TMap<int32, TSharedPtr<FControlFlow>> Branches;
};
