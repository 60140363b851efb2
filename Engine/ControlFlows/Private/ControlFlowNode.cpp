#include "ControlFlowNode.h"

#include "ControlFlow.h"

FControlFlowNode::FControlFlowNode(FPrivateToken, TWeakPtr<FControlFlow> InFlow, FString InNodeName, FStep InStep)
	: Flow(std::move(InFlow))
	, NodeName(std::move(InNodeName))
	, Step(std::move(InStep))
{
}

void FControlFlowNode::ContinueFlow()
{
	if (State != EState::InProgress)
	{
		return;
	}
	// Ending this node may release the flow's reference to it.
	const TSharedRef<FControlFlowNode> KeepAlive = AsShared();
	if (const TSharedPtr<FControlFlow> Owner = Flow.Pin())
	{
		Owner->EndNode(*this);
	}
	else
	{
		State = EState::Ended;
	}
}

void FControlFlowNode::CancelFlow()
{
	if (State != EState::InProgress)
	{
		return;
	}
	const TSharedRef<FControlFlowNode> KeepAlive = AsShared();
	if (const TSharedPtr<FControlFlow> Owner = Flow.Pin())
	{
		Owner->CancelFlow();
	}
	State = EState::Ended;
}
