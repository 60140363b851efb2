#pragma once

#include "CoreMinimal.h"

#include <memory>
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

namespace UE::ControlFlows::Private
{
	// The name of a flow or step. A step queued without a name is named "<flow>_Node_<number>";
	// that text is only built when something reads it, since most names never are.
	class FControlFlowName
	{
	public:
		FControlFlowName() = default;
		explicit FControlFlowName(FString Text);
		// "<Flow>_Node_<Number>", built on first read.
		FControlFlowName(const FControlFlowName& Flow, int32 Number);

		const FString& Get() const;
		// A name that reads the same text, shared rather than copied.
		FControlFlowName Share() const;

	private:
		struct FData
		{
			std::shared_ptr<const FData> Parent;
			int32 Number = 0;
			mutable FString Text;
			mutable bool bBuilt = false;

			const FString& Get() const;
		};

		const std::shared_ptr<const FData>& GetData() const;

		// Made when the name is shared, or an unnamed step's name is read.
		mutable std::shared_ptr<const FData> Data;
		// Until then: a given name's text, or an unnamed step's flow and number.
		mutable FString Text;
		std::shared_ptr<const FData> Parent;
		int32 Number = 0;
	};
}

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

	FControlFlowNode(FPrivateToken, TWeakPtr<FControlFlow> InFlow, UE::ControlFlows::Private::FControlFlowName InNodeName, FStep InStep);

	// Ends this step, when it is the step in progress, and runs the flow on. Safe to call from
	// inside the step itself. Does nothing a second time, or once the flow was cancelled or reset.
	void ContinueFlow();
	// Cancels the flow while this step is in progress: no further step runs. Does nothing once the
	// step has ended.
	void CancelFlow();

	const FString& GetNodeName() const { return NodeName.Get(); }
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
	UE::ControlFlows::Private::FControlFlowName NodeName;
	FStep Step;
	EState State = EState::Queued;
};
