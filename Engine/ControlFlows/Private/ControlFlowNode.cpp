/*
 * Builds step names lazily and lets a step in progress end itself or cancel its flow. A given name
 * stays plain text until shared or used as a parent, then moves into a record that copies can
 * share. Nodes hold their flow weakly, and while it lives it does the actual ending.
 */
#include "ControlFlowNode.h"

#include "ControlFlow.h"

#include <charconv>

namespace UE::ControlFlows::Private
{
	FControlFlowName::FControlFlowName(FString InText)
		: Text(std::move(InText))
	{
	}

	FControlFlowName::FControlFlowName(const FControlFlowName& Flow, int32 InNumber)
		: Parent(Flow.GetData())
		, Number(InNumber)
	{
	}

	const FString& FControlFlowName::Get() const
	{
		// Once Data exists, Text has been moved into it and no longer holds the name.
		if (!Data && !Parent)
		{
			return Text;
		}
		return GetData()->Get();
	}

	FControlFlowName FControlFlowName::Share() const
	{
		FControlFlowName Shared;
		Shared.Data = GetData();
		return Shared;
	}

	const std::shared_ptr<const FControlFlowName::FData>& FControlFlowName::GetData() const
	{
		if (!Data)
		{
			std::shared_ptr<FData> Made = std::make_shared<FData>();
			Made->Parent = Parent;
			Made->Number = Number;
			Made->Text = std::move(Text);
			// A given name is already complete; only one with a parent still needs building.
			Made->bBuilt = !Parent;
			Data = std::move(Made);
		}
		return Data;
	}

	const FString& FControlFlowName::FData::Get() const
	{
		if (!bBuilt)
		{
			// Written without the formatter: a flow may name many steps.
			char Digits[16];
			// An int32 takes at most 11 characters, so the buffer always suffices.
			const std::to_chars_result End = std::to_chars(Digits, Digits + sizeof(Digits), Number);
			const FString& FlowText = Parent->Get();
			std::string Name;
			// Flow "Load" with number 3 reserves 4 + 6 + 1 = 11 characters for "Load_Node_3".
			Name.reserve(static_cast<size_t>(FlowText.Len()) + 6 + static_cast<size_t>(End.ptr - Digits));
			Name.append(FlowText.View()).append("_Node_").append(Digits, End.ptr);
			Text = FString(std::move(Name));
			bBuilt = true;
		}
		return Text;
	}
}

FControlFlowNode::FControlFlowNode(FPrivateToken, TWeakPtr<FControlFlow> InFlow, UE::ControlFlows::Private::FControlFlowName InNodeName, FStep InStep)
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
	// Set here as well, so the step ends even when its flow is gone.
	State = EState::Ended;
}
