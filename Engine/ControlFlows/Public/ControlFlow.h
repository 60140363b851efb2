#pragma once

#include "ConditionalLoop.h"
#include "ControlFlowBranch.h"
#include "ControlFlowNode.h"
#include "CoreUObject.h"

#include <type_traits>
#include <vector>

DECLARE_LOG_CATEGORY_EXTERN(LogControlFlows, Log, All);

namespace UE::ControlFlows::Private
{
	// Binds a member function weakly where the object allows it: objects through their lifetime,
	// shared objects through a weak pointer; anything else is bound raw.
	template <typename DelegateType, typename BindingT, typename MethodT, typename... VarTypes>
	DelegateType BindMethod(BindingT* Object, MethodT Method, VarTypes&&... Vars)
	{
		if (!Object)
		{
			return DelegateType();
		}
		if constexpr (std::is_base_of_v<UObject, std::remove_const_t<BindingT>>)
		{
			return DelegateType::CreateUObject(Object, Method, std::forward<VarTypes>(Vars)...);
		}
		else if constexpr (requires { Object->AsShared(); })
		{
			return DelegateType::CreateSP(std::static_pointer_cast<BindingT>(Object->AsShared()), Method, std::forward<VarTypes>(Vars)...);
		}
		else
		{
			return DelegateType::CreateRaw(Object, Method, std::forward<VarTypes>(Vars)...);
		}
	}
}

// A named flow of steps that run one after another, in queue order, on the game thread. Each step
// starts only when the one before has ended: a plain step when its function returns, a wait step
// when ContinueFlow is called on its node, a loop when its last pass has run, a branch point when
// the chosen sub-flow has run.
//
// Re-entrancy: a step may queue steps, continue its own node, cancel or reset the flow, from inside
// itself. Steps that end synchronously run the next step from the same loop, so long chains of
// synchronous steps and loop passes do not deepen the stack.
//
// Always make a flow with MakeShared (or through FControlFlowStatics): nodes refer to their flow
// weakly, and a flow that nothing holds any more stops, leaving its waiting node inert.
class FControlFlow : public TSharedFromThis<FControlFlow>
{
public:
	explicit FControlFlow(const FString& InFlowName = FString());
	// A flow named by a name shared with its loop or branch point.
	explicit FControlFlow(UE::ControlFlows::Private::FControlFlowName InFlowName);
	FControlFlow(const FControlFlow&) = delete;
	FControlFlow& operator=(const FControlFlow&) = delete;

	// A plain step: the flow goes on as soon as it returns.
	FControlFlow& QueueFunction(const FString& DebugName, FControlFlowTask Task);
	template <typename CallableT>
		requires std::is_invocable_v<CallableT&>
	FControlFlow& QueueFunction(const FString& DebugName, CallableT&& Callable)
	{
		return QueueFunction(DebugName, FControlFlowTask::CreateLambda(std::forward<CallableT>(Callable)));
	}
	template <typename BindingT, typename MethodT, typename... VarTypes>
		requires std::is_member_function_pointer_v<MethodT>
	FControlFlow& QueueFunction(const FString& DebugName, BindingT* Object, MethodT Method, VarTypes&&... Vars)
	{
		return QueueFunction(DebugName, UE::ControlFlows::Private::BindMethod<FControlFlowTask>(Object, Method, std::forward<VarTypes>(Vars)...));
	}

	// A wait step: it receives its node, and the flow goes on only when ContinueFlow is called on
	// that node (from inside the step or later).
	FControlFlow& QueueWait(const FString& DebugName, FControlFlowWaitTask Task);
	template <typename CallableT>
		requires std::is_invocable_v<CallableT&, TSharedRef<FControlFlowNode>>
	FControlFlow& QueueWait(const FString& DebugName, CallableT&& Callable)
	{
		return QueueWait(DebugName, FControlFlowWaitTask::CreateLambda(std::forward<CallableT>(Callable)));
	}
	template <typename BindingT, typename MethodT, typename... VarTypes>
		requires std::is_member_function_pointer_v<MethodT>
	FControlFlow& QueueWait(const FString& DebugName, BindingT* Object, MethodT Method, VarTypes&&... Vars)
	{
		return QueueWait(DebugName, UE::ControlFlows::Private::BindMethod<FControlFlowWaitTask>(Object, Method, std::forward<VarTypes>(Vars)...));
	}

	// A conditional loop: the definer is called when the flow reaches the loop and again after each
	// pass; see FConditionalLoop.
	FControlFlow& QueueConditionalLoop(const FString& DebugName, FControlFlowLoopDefiner Definer);
	template <typename CallableT>
		requires std::is_invocable_r_v<EConditionalLoopResult, CallableT&, TSharedRef<FConditionalLoop>>
	FControlFlow& QueueConditionalLoop(const FString& DebugName, CallableT&& Callable)
	{
		return QueueConditionalLoop(DebugName, FControlFlowLoopDefiner::CreateLambda(std::forward<CallableT>(Callable)));
	}
	template <typename BindingT, typename MethodT, typename... VarTypes>
		requires std::is_member_function_pointer_v<MethodT>
	FControlFlow& QueueConditionalLoop(const FString& DebugName, BindingT* Object, MethodT Method, VarTypes&&... Vars)
	{
		return QueueConditionalLoop(DebugName, UE::ControlFlows::Private::BindMethod<FControlFlowLoopDefiner>(Object, Method, std::forward<VarTypes>(Vars)...));
	}

	// A branch point: the definer is called when the flow reaches it, adds numbered sub-flows and
	// answers the number of the one to run; see FControlFlowBranch.
	FControlFlow& QueueControlFlowBranch(const FString& DebugName, FControlFlowBranchDefiner Definer);
	template <typename CallableT>
		requires std::is_invocable_r_v<int32, CallableT&, TSharedRef<FControlFlowBranch>>
	FControlFlow& QueueControlFlowBranch(const FString& DebugName, CallableT&& Callable)
	{
		return QueueControlFlowBranch(DebugName, FControlFlowBranchDefiner::CreateLambda(std::forward<CallableT>(Callable)));
	}
	template <typename BindingT, typename MethodT, typename... VarTypes>
		requires std::is_member_function_pointer_v<MethodT>
	FControlFlow& QueueControlFlowBranch(const FString& DebugName, BindingT* Object, MethodT Method, VarTypes&&... Vars)
	{
		return QueueControlFlowBranch(DebugName, UE::ControlFlows::Private::BindMethod<FControlFlowBranchDefiner>(Object, Method, std::forward<VarTypes>(Vars)...));
	}

	// Starts running the queued steps from the first. Rejected (Warning) while the flow runs, for a
	// loop pass or branch (they run as part of their flow), and for a flow whose owner is gone.
	// With nothing queued the flow finishes at once.
	void ExecuteFlow();
	// Stops the flow: the queued steps are dropped and no further step runs; the node in progress
	// can no longer continue it. Steps queued afterwards run on the next ExecuteFlow.
	void CancelFlow();
	// Drops every queued step and the one in progress and makes the flow idle again, as if newly
	// created; only what is queued after the reset runs, once ExecuteFlow is called.
	void Reset();

	// Between ExecuteFlow and the end of its last step (or a cancel or reset).
	bool IsRunning() const { return State == EState::Executing; }
	// Steps waiting to start; the step in progress is not counted.
	int32 NumInQueue() const { return Queue.Num(); }
	const FString& GetFlowName() const { return FlowName.Get(); }
	// DebugName when it is not empty, otherwise a name unique within this flow.
	FString FormatOrGetNewNodeDebugName(const FString& DebugName = FString());

	// Called when the last step has ended; it may queue more steps and execute the flow again.
	FControlFlowTask& OnFlowComplete() { return OnCompleteDelegate; }
	// Called when a running flow is cancelled, also when it stops because its owner is gone: at the
	// step it would run next, or, while it waits on a step, when the owner's flows are dropped
	// (within a frame). Bind it to something other than the owner to hear of the owner's end.
	FControlFlowTask& OnFlowCancel() { return OnCancelDelegate; }

private:
	friend class FControlFlowNode;
	friend class FControlFlowStatics;
	friend class FConditionalLoop;
	friend class FControlFlowBranch;
	friend struct FControlFlowRegistry;

	// The name of a flow made without one.
	static constexpr const char* UnnamedFlowName = "UnnamedFlow";

	enum class EState : uint8
	{
		NewlyCreated,
		Executing,
		Finished,
		Cancelled
	};

	FControlFlow& QueueStep(const FString& DebugName, FControlFlowNode::FStep Step, bool bBound, const char* What);
	// DebugName when it is not empty, otherwise the next unnamed step's name, built when read.
	UE::ControlFlows::Private::FControlFlowName MakeNodeName(const FString& DebugName);
	void RunQueue();
	void RunNode(const TSharedRef<FControlFlowNode>& Node);
	// Ends Node when it is the step in progress and runs the flow on.
	void EndNode(FControlFlowNode& Node);
	// Moves the steps of a loop pass or chosen branch to the front of the queue.
	void SpliceToFront(FControlFlow& SubFlow);
	void DropAllNodes();
	bool IsOwnerGone() const { return bHasOwner && !Owner.IsValid(); }
	// Empty for a flow that no shared pointer holds.
	TWeakPtr<FControlFlow> SelfWeak() { return TWeakPtr<FControlFlow>(weak_from_this().lock()); }

	// The steps waiting to start, in order: a vector read from a moving head, which allocates
	// nothing until a step is queued (a loop makes a flow for every pass).
	struct FNodeQueue
	{
		std::vector<TSharedPtr<FControlFlowNode>> Nodes;
		size_t Head = 0;

		bool IsEmpty() const { return Head == Nodes.size(); }
		int32 Num() const { return static_cast<int32>(Nodes.size() - Head); }
		void PushBack(TSharedRef<FControlFlowNode> Node)
		{
			if (Nodes.capacity() == 0)
			{
				// Room for a loop pass's few steps in one allocation.
				Nodes.reserve(4);
			}
			Nodes.push_back(std::move(Node));
		}
		void PushFront(TSharedRef<FControlFlowNode> Node);
		TSharedRef<FControlFlowNode> PopFront();
		// Moves Other's steps, in their order, in front of this queue's.
		void SpliceToFront(FNodeQueue& Other);
	};

	UE::ControlFlows::Private::FControlFlowName FlowName;
	FNodeQueue Queue;
	TSharedPtr<FControlFlowNode> CurrentNode;
	TWeakObjectPtr<UObject> Owner;
	FControlFlowTask OnCompleteDelegate;
	FControlFlowTask OnCancelDelegate;
	int32 UnnamedNodeCount = 0;
	EState State = EState::NewlyCreated;
	bool bHasOwner = false;
	bool bIsSubFlow = false;
	bool bRunningQueue = false;
};
