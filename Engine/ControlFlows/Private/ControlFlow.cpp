/*
 * Runs queued steps one after another, with functions, waits, loops and branches all stored as
 * nodes of one queue. ExecuteFlow starts RunQueue, which pops a node and hands it to RunNode;
 * EndNode clears the current node so that the next can start. Loops and branches build sub-flows
 * whose nodes are spliced in front of the remaining steps. Step code may cancel or reset the flow
 * while it runs, so state is checked again after such calls.
 */
#include "ControlFlow.h"

#include <algorithm>
#include <iterator>

DEFINE_LOG_CATEGORY(LogControlFlows);

FControlFlow::FControlFlow(const FString& InFlowName)
	: FlowName(InFlowName.IsEmpty() ? FString(UnnamedFlowName) : InFlowName)
{
}

FControlFlow::FControlFlow(UE::ControlFlows::Private::FControlFlowName InFlowName)
	: FlowName(std::move(InFlowName))
{
}

UE::ControlFlows::Private::FControlFlowName FControlFlow::MakeNodeName(const FString& DebugName)
{
	if (!DebugName.IsEmpty())
	{
		return UE::ControlFlows::Private::FControlFlowName(DebugName);
	}
	// Unnamed steps are numbered from 1 within their flow.
	return UE::ControlFlows::Private::FControlFlowName(FlowName, ++UnnamedNodeCount);
}

FString FControlFlow::FormatOrGetNewNodeDebugName(const FString& DebugName)
{
	return MakeNodeName(DebugName).Get();
}

FControlFlow& FControlFlow::QueueFunction(const FString& DebugName, FControlFlowTask Task)
{
	// Read before the task is moved into the step, since a moved-from task no longer tells.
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
	// Made before the check because the warning needs it, so a refused unnamed step still uses up
	// a number.
	UE::ControlFlows::Private::FControlFlowName NodeName = MakeNodeName(DebugName);
	if (!bBound)
	{
		UE_LOG(LogControlFlows, Warning, "%s: step '%s' of flow '%s' is bound to nothing; not queued", What, *NodeName.Get(), *FlowName.Get());
		return *this;
	}
	Queue.PushBack(MakeShared<FControlFlowNode>(FControlFlowNode::FPrivateToken(), SelfWeak(), std::move(NodeName), std::move(Step)));
	return *this;
}

void FControlFlow::ExecuteFlow()
{
	if (bIsSubFlow)
	{
		UE_LOG(LogControlFlows, Warning, "ExecuteFlow: '%s' is a loop pass or branch and runs as part of its flow", *FlowName.Get());
		return;
	}
	// A finished or cancelled flow passes this test and may be run again with newly queued steps.
	if (State == EState::Executing)
	{
		UE_LOG(LogControlFlows, Warning, "ExecuteFlow: flow '%s' is already running", *FlowName.Get());
		return;
	}
	if (weak_from_this().expired())
	{
		UE_LOG(LogControlFlows, Error, "ExecuteFlow: flow '%s' is not held by a shared pointer and cannot run", *FlowName.Get());
		return;
	}
	if (IsOwnerGone())
	{
		UE_LOG(LogControlFlows, Warning, "ExecuteFlow: the owner of flow '%s' is gone", *FlowName.Get());
		return;
	}
	State = EState::Executing;
	RunQueue();
}

// Only a flow that was running reports its cancellation. The state is set first, so the callback
// already sees it as cancelled.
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

// Drops the steps like CancelFlow, but calls no delegate.
void FControlFlow::Reset()
{
	DropAllNodes();
	State = EState::NewlyCreated;
}

void FControlFlow::DropAllNodes()
{
	// Take everything out first: dropping a node frees what its step captured, which may call back.
	FNodeQueue Dropped;
	std::swap(Dropped, Queue);
	const TSharedPtr<FControlFlowNode> Current = std::move(CurrentNode);
	CurrentNode.Reset();
	for (size_t Index = Dropped.Head; Index < Dropped.Nodes.size(); ++Index)
	{
		// EndNode ignores nodes marked Ended, so a node still held elsewhere cannot move the flow
		// on.
		Dropped.Nodes[Index]->State = FControlFlowNode::EState::Ended;
	}
	if (Current)
	{
		Current->State = FControlFlowNode::EState::Ended;
	}
}

// Runs steps in a loop instead of recursively. A function step ends through EndNode, which calls
// back in here and returns at once, so a long chain of steps does not deepen the stack. A wait
// step leaves CurrentNode set, which ends the loop until EndNode enters it again.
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
			UE_LOG(LogControlFlows, Verbose, "Flow '%s' stops: its owner is gone", *FlowName.Get());
			CancelFlow();
			continue;
		}
		if (Queue.IsEmpty())
		{
			// Set before the callback, which may queue steps and execute the flow again; the loop
			// then sees Executing and carries on.
			State = EState::Finished;
			OnCompleteDelegate.ExecuteIfBound();
			continue;
		}
		const TSharedRef<FControlFlowNode> Node = Queue.PopFront();
		RunNode(Node);
	}
	bRunningQueue = false;
}

void FControlFlow::RunNode(const TSharedRef<FControlFlowNode>& Node)
{
	// EndNode demands both the current node and InProgress, so they are set before a step can
	// continue itself.
	CurrentNode = Node;
	Node->State = FControlFlowNode::EState::InProgress;
	const auto StillCurrent = [this, &Node] { return CurrentNode.Get() == Node.Get(); };
	const auto LogSkipped = [this, &Node] { UE_LOG(LogControlFlows, Verbose, "Step '%s' of flow '%s' skipped: its object is gone", *Node->NodeName.Get(), *FlowName.Get()); };

	switch (Node->Step.index())
	{
	case 0:
		if (!std::get<0>(Node->Step).ExecuteIfBound())
		{
			LogSkipped();
		}
		// Does nothing if the function cancelled or reset the flow.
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
		const TSharedRef<FConditionalLoop> Loop = MakeShared<FConditionalLoop>(FConditionalLoop::FPrivateToken(), Node->NodeName.Share());
		const EConditionalLoopResult Result = Definer.Execute(Loop);
		if (!StillCurrent())
		{
			// The definer cancelled or reset this flow: its pass is dropped with the rest.
			return;
		}
		// RunLoop runs a pass and asks again. Any other answer ends the loop, after one more pass
		// if RunLoopFirst was chosen. A definer that answers RunLoop twice and then stops gets two
		// passes, or three with RunLoopFirst.
		const bool bLoopAgain = Result == EConditionalLoopResult::RunLoop;
		const bool bRunPass = bLoopAgain || Loop->bRunLoopFirst;
		CurrentNode.Reset();
		Node->State = FControlFlowNode::EState::Ended;
		if (bLoopAgain)
		{
			// Asked again once the pass has run.
			Node->State = FControlFlowNode::EState::Queued;
			// Goes in before the pass is spliced ahead of it. With pass steps A and B and a later
			// step C, the queue becomes A, B, loop, C.
			Queue.PushFront(Node);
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
		const TSharedRef<FControlFlowBranch> Branch = MakeShared<FControlFlowBranch>(FControlFlowBranch::FPrivateToken(), Node->NodeName.Get());
		const int32 Chosen = Definer.Execute(Branch);
		if (!StillCurrent())
		{
			return;
		}
		CurrentNode.Reset();
		Node->State = FControlFlowNode::EState::Ended;
		if (const TSharedPtr<FControlFlow>* SubFlow = Branch->Branches.Find(Chosen))
		{
			// Only the chosen branch is moved over; the others are freed together with Branch.
			SpliceToFront(**SubFlow);
		}
		else
		{
			UE_LOG(LogControlFlows, Warning, "Branch point '%s' of flow '%s' chose branch %d, which it did not add; no branch runs", *Node->NodeName.Get(), *FlowName.Get(), Chosen);
		}
		return;
	}
	default:
		checkNoEntry();
	}
}

void FControlFlow::EndNode(FControlFlowNode& Node)
{
	// Continuing a node twice, or after the flow was cancelled, has no effect.
	if (Node.State != FControlFlowNode::EState::InProgress || CurrentNode.Get() != &Node)
	{
		return;
	}
	Node.State = FControlFlowNode::EState::Ended;
	CurrentNode.Reset();
	RunQueue();
}

// The sub-flow may be freed right after this, so its nodes are pointed at this flow before they
// move.
void FControlFlow::SpliceToFront(FControlFlow& SubFlow)
{
	const TWeakPtr<FControlFlow> Self = SelfWeak();
	for (size_t Index = SubFlow.Queue.Head; Index < SubFlow.Queue.Nodes.size(); ++Index)
	{
		SubFlow.Queue.Nodes[Index]->Flow = Self;
	}
	Queue.SpliceToFront(SubFlow.Queue);
}

void FControlFlow::FNodeQueue::PushFront(TSharedRef<FControlFlowNode> Node)
{
	// Slots before Head were emptied by PopFront and can be reused without shifting anything.
	if (Head > 0)
	{
		Nodes[--Head] = std::move(Node);
		return;
	}
	Nodes.insert(Nodes.begin(), std::move(Node));
}

TSharedRef<FControlFlowNode> FControlFlow::FNodeQueue::PopFront()
{
	TSharedRef<FControlFlowNode> Node = Nodes[Head].ToSharedRef();
	// Gives up the queue's reference, so the slot does not keep a finished node alive.
	Nodes[Head].Reset();
	if (++Head == Nodes.size())
	{
		// Keeps the capacity, so a flow that runs step by step allocates once.
		Nodes.clear();
		Head = 0;
	}
	return Node;
}

void FControlFlow::FNodeQueue::SpliceToFront(FNodeQueue& Other)
{
	const size_t Count = Other.Nodes.size() - Other.Head;
	// With Head at 3 and two incoming nodes, Head becomes 1 and they fill slots 1 and 2. With too
	// few free slots, they are inserted at Head, which stays where it is.
	if (Count <= Head)
	{
		Head -= Count;
		std::move(Other.Nodes.begin() + static_cast<std::ptrdiff_t>(Other.Head), Other.Nodes.end(), Nodes.begin() + static_cast<std::ptrdiff_t>(Head));
	}
	else
	{
		Nodes.insert(Nodes.begin() + static_cast<std::ptrdiff_t>(Head), std::make_move_iterator(Other.Nodes.begin() + static_cast<std::ptrdiff_t>(Other.Head)), std::make_move_iterator(Other.Nodes.end()));
	}
	Other.Nodes.clear();
	Other.Head = 0;
}
