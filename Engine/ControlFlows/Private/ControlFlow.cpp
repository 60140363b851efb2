#include "ControlFlow.h"

#include <charconv>
#include <iterator>

DEFINE_LOG_CATEGORY(LogControlFlows);

FControlFlow::FControlFlow(const FString& InFlowName)
	: FlowName(InFlowName.IsEmpty() ? FString(UnnamedFlowName) : InFlowName)
{
}

FString FControlFlow::FormatOrGetNewNodeDebugName(const FString& DebugName)
{
	if (!DebugName.IsEmpty())
	{
		return DebugName;
	}
	// Written without the formatter: every unnamed step of every flow gets one.
	char Number[16];
	const std::to_chars_result End = std::to_chars(Number, Number + sizeof(Number), ++UnnamedNodeCount);
	std::string Name;
	Name.reserve(FlowName.Len() + 6 + static_cast<size_t>(End.ptr - Number));
	Name.append(FlowName.View()).append("_Node_").append(Number, End.ptr);
	return FString(std::move(Name));
}

FControlFlow& FControlFlow::QueueFunction(const FString& DebugName, FControlFlowTask Task)
{
	const bool bBound = Task.IsBound();
	return QueueStep(DebugName, FControlFlowNode::FStep(std::in_place_index<0>, std::move(Task)), bBound, "QueueFunction");
}

FControlFlow& FControlFlow::QueueWait(const FString& DebugName, FControlFlowWaitTask Task)
{
	const bool bBound = Task.IsBound();
	return QueueStep(DebugName, FControlFlowNode::FStep(std::in_place_index<1>, std::move(Task)), bBound, "QueueWait");
}

FControlFlow& FControlFlow::QueueConditionalLoop(const FString& DebugName, FControlFlowLoopDefiner Definer)
{
	const bool bBound = Definer.IsBound();
	return QueueStep(DebugName, FControlFlowNode::FStep(std::in_place_index<2>, std::move(Definer)), bBound, "QueueConditionalLoop");
}

FControlFlow& FControlFlow::QueueControlFlowBranch(const FString& DebugName, FControlFlowBranchDefiner Definer)
{
	const bool bBound = Definer.IsBound();
	return QueueStep(DebugName, FControlFlowNode::FStep(std::in_place_index<3>, std::move(Definer)), bBound, "QueueControlFlowBranch");
}

FControlFlow& FControlFlow::QueueStep(const FString& DebugName, FControlFlowNode::FStep Step, bool bBound, const char* What)
{
	FString NodeName = FormatOrGetNewNodeDebugName(DebugName);
	if (!bBound)
	{
		UE_LOG(LogControlFlows, Warning, "%s: step '%s' of flow '%s' is bound to nothing; not queued", What, *NodeName, *FlowName);
		return *this;
	}
	Queue.push_back(MakeShared<FControlFlowNode>(FControlFlowNode::FPrivateToken(), SelfWeak(), std::move(NodeName), std::move(Step)));
	return *this;
}

void FControlFlow::ExecuteFlow()
{
	if (bIsSubFlow)
	{
		UE_LOG(LogControlFlows, Warning, "ExecuteFlow: '%s' is a loop pass or branch and runs as part of its flow", *FlowName);
		return;
	}
	if (State == EState::Executing)
	{
		UE_LOG(LogControlFlows, Warning, "ExecuteFlow: flow '%s' is already running", *FlowName);
		return;
	}
	if (weak_from_this().expired())
	{
		UE_LOG(LogControlFlows, Error, "ExecuteFlow: flow '%s' is not held by a shared pointer and cannot run", *FlowName);
		return;
	}
	if (IsOwnerGone())
	{
		UE_LOG(LogControlFlows, Warning, "ExecuteFlow: the owner of flow '%s' is gone", *FlowName);
		return;
	}
	State = EState::Executing;
	RunQueue();
}

void FControlFlow::CancelFlow()
{
	const bool bWasRunning = State == EState::Executing;
	DropAllNodes();
	State = EState::Cancelled;
	if (bWasRunning)
	{
		OnCancelDelegate.ExecuteIfBound();
	}
}

void FControlFlow::Reset()
{
	DropAllNodes();
	State = EState::NewlyCreated;
}

void FControlFlow::DropAllNodes()
{
	// Take everything out first: dropping a node frees what its step captured, which may call back.
	std::deque<TSharedRef<FControlFlowNode>> Dropped;
	Dropped.swap(Queue);
	const TSharedPtr<FControlFlowNode> Current = std::move(CurrentNode);
	CurrentNode.Reset();
	for (const TSharedRef<FControlFlowNode>& Node : Dropped)
	{
		Node->State = FControlFlowNode::EState::Ended;
	}
	if (Current)
	{
		Current->State = FControlFlowNode::EState::Ended;
	}
}

void FControlFlow::RunQueue()
{
	if (bRunningQueue)
	{
		// The loop below is on the stack already and picks the next step up when this one returns.
		return;
	}
	// A step may drop the last outside reference to this flow.
	const TSharedPtr<FControlFlow> KeepAlive = weak_from_this().lock();
	bRunningQueue = true;
	while (State == EState::Executing && !CurrentNode)
	{
		if (IsOwnerGone())
		{
			UE_LOG(LogControlFlows, Verbose, "Flow '%s' stops: its owner is gone", *FlowName);
			CancelFlow();
			continue;
		}
		if (Queue.empty())
		{
			State = EState::Finished;
			OnCompleteDelegate.ExecuteIfBound();
			continue;
		}
		const TSharedRef<FControlFlowNode> Node = std::move(Queue.front());
		Queue.pop_front();
		RunNode(Node);
	}
	bRunningQueue = false;
}

void FControlFlow::RunNode(const TSharedRef<FControlFlowNode>& Node)
{
	CurrentNode = Node;
	Node->State = FControlFlowNode::EState::InProgress;
	const auto StillCurrent = [this, &Node] { return CurrentNode.Get() == Node.Get(); };
	const auto LogSkipped = [this, &Node] { UE_LOG(LogControlFlows, Verbose, "Step '%s' of flow '%s' skipped: its object is gone", *Node->NodeName, *FlowName); };

	switch (Node->Step.index())
	{
	case 0:
		if (!std::get<0>(Node->Step).ExecuteIfBound())
		{
			LogSkipped();
		}
		EndNode(*Node);
		return;
	case 1:
		// The step ends when its node is continued, possibly from inside this call.
		if (!std::get<1>(Node->Step).ExecuteIfBound(Node))
		{
			LogSkipped();
			EndNode(*Node);
		}
		return;
	case 2:
	{
		const FControlFlowLoopDefiner& Definer = std::get<2>(Node->Step);
		if (!Definer.IsBound())
		{
			LogSkipped();
			EndNode(*Node);
			return;
		}
		const TSharedRef<FConditionalLoop> Loop = MakeShared<FConditionalLoop>(FConditionalLoop::FPrivateToken(), Node->NodeName);
		const EConditionalLoopResult Result = Definer.Execute(Loop);
		if (!StillCurrent())
		{
			// The definer cancelled or reset this flow: its pass is dropped with the rest.
			return;
		}
		const bool bLoopAgain = Result == EConditionalLoopResult::RunLoop;
		const bool bRunPass = bLoopAgain || Loop->bRunLoopFirst;
		CurrentNode.Reset();
		Node->State = FControlFlowNode::EState::Ended;
		if (bLoopAgain)
		{
			// Asked again once the pass has run.
			Node->State = FControlFlowNode::EState::Queued;
			Queue.push_front(Node);
		}
		if (bRunPass && Loop->PassFlow)
		{
			SpliceToFront(*Loop->PassFlow);
		}
		return;
	}
	case 3:
	{
		const FControlFlowBranchDefiner& Definer = std::get<3>(Node->Step);
		if (!Definer.IsBound())
		{
			LogSkipped();
			EndNode(*Node);
			return;
		}
		const TSharedRef<FControlFlowBranch> Branch = MakeShared<FControlFlowBranch>(FControlFlowBranch::FPrivateToken(), Node->NodeName);
		const int32 Chosen = Definer.Execute(Branch);
		if (!StillCurrent())
		{
			return;
		}
		CurrentNode.Reset();
		Node->State = FControlFlowNode::EState::Ended;
		if (const TSharedPtr<FControlFlow>* SubFlow = Branch->Branches.Find(Chosen))
		{
			SpliceToFront(**SubFlow);
		}
		else
		{
			UE_LOG(LogControlFlows, Warning, "Branch point '%s' of flow '%s' chose branch %d, which it did not add; no branch runs", *Node->NodeName, *FlowName, Chosen);
		}
		return;
	}
	default:
		checkNoEntry();
	}
}

void FControlFlow::EndNode(FControlFlowNode& Node)
{
	if (Node.State != FControlFlowNode::EState::InProgress || CurrentNode.Get() != &Node)
	{
		return;
	}
	Node.State = FControlFlowNode::EState::Ended;
	CurrentNode.Reset();
	RunQueue();
}

void FControlFlow::SpliceToFront(FControlFlow& SubFlow)
{
	const TWeakPtr<FControlFlow> Self = SelfWeak();
	for (const TSharedRef<FControlFlowNode>& Node : SubFlow.Queue)
	{
		Node->Flow = Self;
	}
	Queue.insert(Queue.begin(), std::make_move_iterator(SubFlow.Queue.begin()), std::make_move_iterator(SubFlow.Queue.end()));
	SubFlow.Queue.clear();
}
