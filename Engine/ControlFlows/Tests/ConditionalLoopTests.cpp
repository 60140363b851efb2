/*
 * Checks how a conditional loop behaves inside a flow, judged by the labels its steps leave in a
 * trace. The flow calls a definer for each round; the definer queues that round's steps on the
 * pass flow it gets from the loop and answers whether to go on. Where a definer picks its work
 * from a counter, something in the round has to advance that counter, or the next call would queue
 * the same work again. Passes that wait are driven by hand through ContinueOldest, while the
 * others finish inside ExecuteFlow.
 */
#include "ControlFlowTestSupport.h"

namespace
{
	class ConditionalLoop : public FFlowTestFixture
	{
	};
}

TEST_F(ConditionalLoop, NestedLoopsVisitEveryTypeOfEveryStep)
{
	UFlowTestSequence* Seq = Sequence.Get();
	// A step without login types still begins and ends.
	Seq->LoginSteps = {{"Persistent", "AccountPortal"}, {}, {"ExternalAuth"}};
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Authentication Sequence");
	Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Init")
		.QueueConditionalLoop(FString(), Seq, &UFlowTestSequence::ProcessStep)
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Finish");

	// Returns at the first login, with Init, Begin0 and Persistent in the trace.
	Flow->ExecuteFlow();
	// Each login waits for its online call; complete them one at a time.
	int32 Completions = 0;
	// One continue runs everything up to the next wait before it returns. The one that ends
	// AccountPortal therefore passes through End0, Begin1, End1 and Begin2 and leaves ExternalAuth
	// pending, so an empty list here means the whole flow is through.
	while (Seq->ContinueOldest())
	{
		++Completions;
		EXPECT_TRUE(Seq->PendingNodes.Num() <= 1) << "two logins in flight at once";
	}

	// Two logins in step 0, none in step 1 and one in step 2.
	EXPECT_EQ(Completions, 3);
	EXPECT_EQ(Seq->JoinTrace(), "Init,Begin0,Persistent,AccountPortal,End0,Begin1,End1,Begin2,ExternalAuth,End2,Finish");
	EXPECT_FALSE(Flow->IsRunning());
}

TEST_F(ConditionalLoop, AnswerDecidesWhetherThePassRuns)
{
	struct FCase
	{
		const char* Name;
		bool bRunLoopFirst;
		int32 MaxPasses;
		const char* Expected;
	};
	// The definer queues a pass and answers LoopFinished once MaxPasses definer calls were made.
	const FCase Cases[] = {
		{"condition first, false at once: no pass", false, 0, "After"},
		{"condition first, two passes", false, 2, "Pass0,Pass1,After"},
		{"run first, false at once: one pass", true, 0, "Pass0,After"},
		{"run first, two more", true, 2, "Pass0,Pass1,Pass2,After"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UFlowTestSequence* Seq = Sequence.Get();
		Seq->Trace.Reset();
		int32 Calls = 0;
		const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Loop");
		Flow->QueueConditionalLoop(FString(), [&](TSharedRef<FConditionalLoop> Loop)
			{
				// Both calls hand out a flow to fill; they differ in whether the definer's answer
				// counts before or after that flow runs.
				FControlFlow& Pass = Case.bRunLoopFirst ? Loop->RunLoopFirst() : Loop->CheckConditionFirst();
				Pass.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Pass" + FString::FromInt(Calls));
				// The old value of Calls is compared. With MaxPasses 2, calls 0 and 1 answer
				// RunLoop and call 2 answers LoopFinished. That third call has already queued
				// Pass2: condition first drops it, run first still runs it and then stops.
				return Calls++ < Case.MaxPasses ? EConditionalLoopResult::RunLoop : EConditionalLoopResult::LoopFinished;
			})
			.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "After");
		Flow->ExecuteFlow();
		EXPECT_EQ(Seq->JoinTrace(), Case.Expected);
		EXPECT_FALSE(Flow->IsRunning());
	}
}

TEST_F(ConditionalLoop, ManySynchronousPassesDoNotRecurse)
{
	// All passes complete inside one ExecuteFlow call, so a loop that nested a call per pass would
	// exhaust the stack.
	constexpr int32 NumPasses = 50000;
	int32 Index = 0;
	int32 Ran = 0;
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("ForEachBackend");
	Flow->QueueConditionalLoop(FString(), [&](TSharedRef<FConditionalLoop> Loop)
	{
		if (Index >= NumPasses)
		{
			return EConditionalLoopResult::LoopFinished;
		}
		// Odd passes queue nothing and only move on, as a loop skipping an irrelevant backend does.
		if (Index % 2 == 1)
		{
			// With no step queued to advance the index, the definer has to do it itself, or the
			// loop would spin on this value.
			++Index;
			return EConditionalLoopResult::RunLoop;
		}
		Loop->CheckConditionFirst()
			.QueueWait(FString(), [&Ran](TSharedRef<FControlFlowNode> Node)
			{
				++Ran;
				Node->ContinueFlow();
			})
			.QueueFunction(FString(), [&Index] { ++Index; });
		return EConditionalLoopResult::RunLoop;
	});
	Flow->ExecuteFlow();
	// Only even indices, 0 to 49998, queue the counting step: 25000 runs.
	EXPECT_EQ(Ran, NumPasses / 2);
	EXPECT_FALSE(Flow->IsRunning());
}

TEST_F(ConditionalLoop, CancelInsideAPassEndsTheLoopAndTheFlow)
{
	UFlowTestSequence* Seq = Sequence.Get();
	int32 DefinerCalls = 0;
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Cancelled");
	Flow->QueueConditionalLoop(FString(), [&](TSharedRef<FConditionalLoop> Loop)
		{
			++DefinerCalls;
			Loop->CheckConditionFirst()
				.QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "Mirror")
				.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "NextMirror");
			return EConditionalLoopResult::RunLoop;
		})
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "StartGame");
	Flow->ExecuteFlow();
	ASSERT_EQ(Seq->PendingNodes.Num(), 1);

	// The node belongs to the pass, yet cancelling it has to stop the outer flow as well.
	Seq->PendingNodes[0]->CancelFlow();
	EXPECT_FALSE(Flow->IsRunning());
	// The cancelled node is still in the test's list, so this returns true; its continue must not
	// bring NextMirror or StartGame.
	ASSERT_TRUE(Seq->ContinueOldest());

	EXPECT_EQ(Seq->JoinTrace(), "Mirror");
	// The RunLoop answer given before the cancel must not lead to another round.
	EXPECT_EQ(DefinerCalls, 1);
	EXPECT_EQ(Flow->NumInQueue(), 0);
}

TEST_F(ConditionalLoop, DefinerMayResetItsFlow)
{
	UFlowTestSequence* Seq = Sequence.Get();
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Restarted");
	Flow->QueueConditionalLoop(FString(), [&](TSharedRef<FConditionalLoop> Loop)
		{
			Loop->CheckConditionFirst().QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "DroppedPass");
			// Discards the loop whose definer is still on the stack. DroppedPass and the RunLoop
			// answer below belong to that old loop and must have no effect afterwards.
			Flow->Reset();
			Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Fresh");
			Flow->ExecuteFlow();
			return EConditionalLoopResult::RunLoop;
		})
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Old");
	Flow->ExecuteFlow();
	EXPECT_EQ(Seq->JoinTrace(), "Fresh");
	EXPECT_FALSE(Flow->IsRunning());
}

TEST_F(ConditionalLoop, PassFlowRunsOnlyAsPartOfItsLoop)
{
	FLogCapture Capture;
	UFlowTestSequence* Seq = Sequence.Get();
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Outer");
	bool bDone = false;
	Flow->QueueConditionalLoop("Backends", [&](TSharedRef<FConditionalLoop> Loop)
	{
		if (bDone)
		{
			return EConditionalLoopResult::LoopFinished;
		}
		bDone = true;
		FControlFlow& Pass = Loop->CheckConditionFirst();
		EXPECT_EQ(Loop->GetLoopName(), "Backends");
		Pass.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Pass");
		// Only logs the warning checked below. The step still runs once, when the loop reaches its
		// pass, so the trace holds a single Pass.
		Pass.ExecuteFlow();
		return EConditionalLoopResult::RunLoop;
	});
	Flow->ExecuteFlow();
	EXPECT_TRUE(Capture.Contains(FName("LogControlFlows"), ELogVerbosity::Warning, "ExecuteFlow: 'Backends' is a loop pass or branch and runs as part of its flow"));
	EXPECT_EQ(Seq->JoinTrace(), "Pass");
}
