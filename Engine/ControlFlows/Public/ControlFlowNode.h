#pragma once

#include "CoreMinimal.h"

#include <variant>

class FControlFlow;
class FControlFlowNode;
class FConditionalLoop;
class FControlFlowBranch;

// What a loop definer answers for one pass (see FConditionalLoop).
enum class EConditionalLoopResult : uint8
{
	RunLoop,
	LoopFinished
};

// The callables a flow's steps are made of. Bound to an object they are weak: a step whose
// object is gone is skipped and the flow goes on.
using FControlFlowTask = TDelegate<void()>;
using FControlFlowWaitTask = TDelegate<void(TSharedRef<FControlFlowNode>)>;
using FControlFlowLoopDefiner = TDelegate<EConditionalLoopResult(TSharedRef<FConditionalLoop>)>;
using FControlFlowBranchDefiner = TDelegate<int32(TSharedRef<FControlFlowBranch>)>;

// One queued step of a flow. A wait step receives its node and ends when ContinueFlow is called
// on it; every other kind of step ends when its callable returns.
class FControlFlowNode : public TSharedFromThis<FControlFlowNode>
{
	struct FPrivateToken
	{
		explicit FPrivateToken() = default;
	};

public:
	using FStep = std::variant<FControlFlowTask, FControlFlowWaitTask, FControlFlowLoopDefiner, FControlFlowBranchDefiner>;

	FControlFlowNode(FPrivateToken, TWeakPtr<FControlFlow> InFlow, FString InNodeName, FStep InStep);

	// Ends this step, when it is the step in progress, and runs the flow on. Safe to call from
	// inside the step itself. Does nothing a second time, or once the flow was cancelled or reset.
	void ContinueFlow();
	// Cancels the flow while this step is in progress: no further step runs. Does nothing once the
	// step has ended.
	void CancelFlow();

	const FString& GetNodeName() const { return NodeName; }
	// True while this is the flow's step in progress.
	bool IsInProgress() const { return State == EState::InProgress; }

private:
	friend class FControlFlow;

	enum class EState : uint8
	{
		Queued,
		InProgress,
		Ended
	};

	TWeakPtr<FControlFlow> Flow;
	FString NodeName;
	FStep Step;
	EState State = EState::Queued;
};
