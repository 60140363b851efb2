/*
 * Checks the basic contract of a flow: steps run in queue order, a wait step holds back the rest
 * until its node is continued, and cancel, reset or destruction cut a node off from what follows.
 * Steps are queued first and run by ExecuteFlow, which returns when the flow ends or reaches a
 * wait. Tests then continue the parked nodes, at times late or twice, and compare the trace. The
 * last tests cover object lifetimes, refused requests and default names.
 */
#include "ControlFlowTestSupport.h"

namespace
{
	class ControlFlow : public FFlowTestFixture
	{
	};

	// A plain object bound through a shared pointer, as non-object helpers are.
	struct FSharedHelper : TSharedFromThis<FSharedHelper>
	{
		explicit FSharedHelper(int32& InCalls) : Calls(InCalls) {}
		// Refers to a counter owned by the test, so the count can still be read after the helper
		// is destroyed.
		int32& Calls;
		void Poke() { ++Calls; }
	};
}

TEST_F(ControlFlow, RunsStepsInQueueOrder)
{
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Ordered");
	UFlowTestSequence* Seq = Sequence.Get();
	int32 Completed = 0;
	// Bound before ExecuteFlow, since all five steps finish inside that call and the completion is
	// reported there.
	Flow->OnFlowComplete().BindLambda([&Completed] { ++Completed; });
	Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "A")
		.QueueFunction(FString(), [Seq] { Seq->Record("B"); })
		.QueueWait(FString(), Seq, &UFlowTestSequence::WaitAndContinue, "C")
		.QueueWait(FString(), [Seq](TSharedRef<FControlFlowNode> Node)
		{
			Seq->Record("D");
			Node->ContinueFlow();
		})
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "E");

	EXPECT_EQ(Flow->NumInQueue(), 5);
	EXPECT_FALSE(Flow->IsRunning());
	EXPECT_TRUE(Seq->Trace.IsEmpty()) << "nothing runs before ExecuteFlow";

	Flow->ExecuteFlow();

	EXPECT_EQ(Seq->JoinTrace(), "A,B,C,D,E");
	EXPECT_FALSE(Flow->IsRunning());
	EXPECT_EQ(Flow->NumInQueue(), 0);
	EXPECT_EQ(Completed, 1);
	EXPECT_EQ(Flow->GetFlowName(), "Ordered");
}

TEST_F(ControlFlow, WaitStepHoldsItsSuccessorUntilContinued)
{
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Waits");
	UFlowTestSequence* Seq = Sequence.Get();
	Flow->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "Login")
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "AfterLogin")
		.QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "Logout")
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "AfterLogout");

	Flow->ExecuteFlow();
	EXPECT_EQ(Seq->JoinTrace(), "Login");
	EXPECT_TRUE(Flow->IsRunning());
	// Four steps were queued; the one now waiting has left the queue.
	EXPECT_EQ(Flow->NumInQueue(), 3);
	ASSERT_EQ(Seq->PendingNodes.Num(), 1);
	// Copied because ContinueOldest takes the node out of the list, and the test continues it
	// again later.
	const TSharedPtr<FControlFlowNode> LoginNode = Seq->PendingNodes[0];
	EXPECT_TRUE(LoginNode->IsInProgress());

	ASSERT_TRUE(Seq->ContinueOldest());
	// One continue ends Login, runs the plain step and stops at the next wait.
	EXPECT_EQ(Seq->JoinTrace(), "Login,AfterLogin,Logout");
	EXPECT_FALSE(LoginNode->IsInProgress());

	// A second continue of an ended node must not end the wait that follows it.
	LoginNode->ContinueFlow();
	EXPECT_EQ(Seq->JoinTrace(), "Login,AfterLogin,Logout");
	EXPECT_TRUE(Flow->IsRunning());

	ASSERT_TRUE(Seq->ContinueOldest());
	EXPECT_EQ(Seq->JoinTrace(), "Login,AfterLogin,Logout,AfterLogout");
	EXPECT_FALSE(Flow->IsRunning());
}

TEST_F(ControlFlow, ContinueTwiceInsideTheStepRunsTheNextStepOnce)
{
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Twice");
	UFlowTestSequence* Seq = Sequence.Get();
	Flow->QueueWait(FString(), [Seq](TSharedRef<FControlFlowNode> Node)
		{
			Seq->Record("Wait");
			Node->ContinueFlow();
			// Arrives while the step function is still on the stack. If it counted, it would end
			// the wait named Next and Last would show up in the trace.
			Node->ContinueFlow();
		})
		.QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "Next")
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Last");

	Flow->ExecuteFlow();

	EXPECT_EQ(Seq->JoinTrace(), "Wait,Next");
	EXPECT_TRUE(Flow->IsRunning());
}

TEST_F(ControlFlow, LongChainsOfSynchronousStepsDoNotRecurse)
{
	// Deep recursion would overflow the stack long before this many steps.
	constexpr int32 NumSteps = 50000;
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Long");
	int32 Ran = 0;
	for (int32 Index = 0; Index < NumSteps; ++Index)
	{
		// Mixes wait steps that continue themselves with plain steps, so both ways of moving on
		// have to work without nesting calls.
		if (Index % 2 == 0)
		{
			Flow->QueueWait(FString(), [&Ran](TSharedRef<FControlFlowNode> Node)
			{
				++Ran;
				Node->ContinueFlow();
			});
		}
		else
		{
			Flow->QueueFunction(FString(), [&Ran] { ++Ran; });
		}
	}
	Flow->ExecuteFlow();
	EXPECT_EQ(Ran, NumSteps);
	EXPECT_FALSE(Flow->IsRunning());
}

TEST_F(ControlFlow, CancelStopsTheFlowFromInsideAStep)
{
	struct FCase
	{
		const char* Name;
		bool bCancelThroughNode;
	};
	const FCase Cases[] = {{"flow cancelled by a plain step", false}, {"node cancelled by its wait step", true}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Both cases share the fixture's sequence object, so the labels of the first must be
		// cleared.
		Sequence->Trace.Reset();
		const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Cancelled");
		UFlowTestSequence* Seq = Sequence.Get();
		int32 Cancelled = 0;
		int32 Completed = 0;
		Flow->OnFlowCancel().BindLambda([&Cancelled] { ++Cancelled; });
		Flow->OnFlowComplete().BindLambda([&Completed] { ++Completed; });
		TSharedPtr<FControlFlowNode> CancellingNode;
		Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "A");
		if (Case.bCancelThroughNode)
		{
			Flow->QueueWait(FString(), [Seq, &CancellingNode](TSharedRef<FControlFlowNode> Node)
			{
				// Kept so that the test can continue the cancelled node once more after
				// ExecuteFlow has returned.
				CancellingNode = Node;
				Seq->Record("Cancel");
				Node->CancelFlow();
				// The node has just been cancelled, so this must neither run NeverRuns nor report
				// completion.
				Node->ContinueFlow();
			});
		}
		else
		{
			// Captures a plain pointer: the flow owns this step, so a shared reference in it would
			// keep the flow alive in a cycle.
			Flow->QueueFunction(FString(), [Seq, Flow = Flow.Get()]
			{
				Seq->Record("Cancel");
				Flow->CancelFlow();
			});
		}
		Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "NeverRuns");

		Flow->ExecuteFlow();

		EXPECT_EQ(Seq->JoinTrace(), "A,Cancel");
		EXPECT_FALSE(Flow->IsRunning());
		// Cancelling empties the queue, so NeverRuns cannot turn up when the flow is executed
		// again below.
		EXPECT_EQ(Flow->NumInQueue(), 0);
		EXPECT_EQ(Cancelled, 1);
		EXPECT_EQ(Completed, 0);
		if (CancellingNode)
		{
			CancellingNode->ContinueFlow();
			EXPECT_EQ(Seq->JoinTrace(), "A,Cancel");
		}

		// The cancelled flow can be given new work.
		Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Again");
		Flow->ExecuteFlow();
		EXPECT_EQ(Seq->JoinTrace(), "A,Cancel,Again");
		// The completion handler was bound before the cancel and still fires for the new run.
		EXPECT_EQ(Completed, 1);
	}
}

TEST_F(ControlFlow, CancelledWaitIgnoresItsLateCompletion)
{
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Timeout");
	UFlowTestSequence* Seq = Sequence.Get();
	Flow->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "CreateSession")
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "StartGame");
	Flow->ExecuteFlow();

	// A timeout fires while the online call is in flight.
	Flow->CancelFlow();
	// The same flow is filled again while the node of the cancelled wait is still in the test's
	// list.
	Flow->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "Retry");
	Flow->ExecuteFlow();
	// The cancelled CreateSession node comes first and the Retry node second, so the next continue
	// goes to the cancelled one.
	ASSERT_EQ(Seq->PendingNodes.Num(), 2);

	// The late completion of the first call must not end the new wait.
	ASSERT_TRUE(Seq->ContinueOldest());
	EXPECT_EQ(Seq->JoinTrace(), "CreateSession,Retry");
	EXPECT_TRUE(Flow->IsRunning());
}

TEST_F(ControlFlow, ResetFromInsideAStepRunsOnlyWhatIsQueuedAfter)
{
	struct FCase
	{
		const char* Name;
		bool bExecuteAgain;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"reset, queue and execute again", true, "A,Reset,New"},
		{"reset only: the flow is idle", false, "A,Reset"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Sequence->Trace.Reset();
		const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Reset");
		UFlowTestSequence* Seq = Sequence.Get();
		Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "A")
			.QueueFunction(FString(), [Seq, Flow = Flow.Get(), &Case]
			{
				Seq->Record("Reset");
				// Drops Old, which is still queued behind this step. New is queued after the reset
				// and so belongs to the fresh queue.
				Flow->Reset();
				Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "New");
				if (Case.bExecuteAgain)
				{
					// The outer ExecuteFlow is still on the stack, but the reset has made the flow
					// idle, so this call is accepted and not refused as already running.
					Flow->ExecuteFlow();
				}
			})
			.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Old");

		Flow->ExecuteFlow();

		EXPECT_EQ(Seq->JoinTrace(), Case.Expected);
		EXPECT_FALSE(Flow->IsRunning());
		// Without a second execute, New stays queued and waits for a later ExecuteFlow.
		EXPECT_EQ(Flow->NumInQueue(), Case.bExecuteAgain ? 0 : 1);
	}
}

TEST_F(ControlFlow, ResetWhileWaitingDetachesTheWaitingNode)
{
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Authentication Sequence");
	UFlowTestSequence* Seq = Sequence.Get();
	Flow->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "FirstLogin")
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "FirstFinish");
	Flow->ExecuteFlow();

	// The sequence starts again while its first login is in flight.
	Flow->Reset();
	EXPECT_FALSE(Flow->IsRunning());
	Flow->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "SecondLogin")
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "SecondFinish");
	Flow->ExecuteFlow();

	// Continues the node from before the reset. SecondFinish must not run, as SecondLogin is still
	// waiting.
	ASSERT_TRUE(Seq->ContinueOldest());
	EXPECT_EQ(Seq->JoinTrace(), "FirstLogin,SecondLogin");
	ASSERT_TRUE(Seq->ContinueOldest());
	EXPECT_EQ(Seq->JoinTrace(), "FirstLogin,SecondLogin,SecondFinish");
}

TEST_F(ControlFlow, StepsOfAnObjectThatIsGoneAreSkipped)
{
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Lifetime");
	UFlowTestSequence* Seq = Sequence.Get();
	UFlowTestSequence* Doomed = NewObject<UFlowTestSequence>();
	// Rooted so that the object goes at the point the test chooses and not earlier.
	Doomed->AddToRoot();
	TArray<FString> Lambdas;
	int32 HelperCalls = 0;
	TSharedPtr<FSharedHelper> Helper = MakeShared<FSharedHelper>(HelperCalls);

	// The first step keeps the flow waiting while the objects bound to later steps go away. Those
	// steps are each passed over, whether plain, wait or loop, and the flow moves on to the
	// lambda, which is bound to no object.
	Flow->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "InFlight")
		.QueueFunction(FString(), Doomed, &UFlowTestSequence::Record, "Skipped")
		.QueueWait(FString(), Doomed, &UFlowTestSequence::Wait, "SkippedWait")
		.QueueConditionalLoop(FString(), Doomed, &UFlowTestSequence::ProcessStep)
		.QueueFunction(FString(), Helper.Get(), &FSharedHelper::Poke)
		.QueueFunction(FString(), [&Lambdas] { Lambdas.Add("StillRuns"); });
	Flow->ExecuteFlow();

	// Both objects go while the first step waits.
	Doomed->MarkAsGarbage();
	Doomed->RemoveFromRoot();
	CollectGarbage();
	// Releases the only shared pointer to the helper. The step was queued with a raw pointer, so
	// the flow depends on TSharedFromThis to notice that the helper is gone.
	Helper.Reset();
	ASSERT_TRUE(Seq->ContinueOldest());

	EXPECT_EQ(Seq->JoinTrace(), "InFlight");
	EXPECT_EQ(FString::Join(Lambdas, ","), "StillRuns");
	EXPECT_EQ(HelperCalls, 0);
	EXPECT_FALSE(Flow->IsRunning());
}

TEST_F(ControlFlow, DroppedFlowLeavesItsWaitingNodeInert)
{
	TSharedPtr<FControlFlow> Flow = MakeShared<FControlFlow>("Dropped");
	UFlowTestSequence* Seq = Sequence.Get();
	Flow->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "InFlight")
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "NeverRuns");
	Flow->ExecuteFlow();
	// A weak pointer shows whether the flow is really destroyed when the test lets go of it.
	const TWeakPtr<FControlFlow> Weak(Flow);
	Flow.Reset();
	EXPECT_FALSE(Weak.IsValid()) << "a pending node must not keep its flow alive";

	// The node outlives its flow, so the continue finds nothing to move on and must simply do
	// nothing.
	ASSERT_TRUE(Seq->ContinueOldest());
	EXPECT_EQ(Seq->JoinTrace(), "InFlight");
}

TEST_F(ControlFlow, StepMayReleaseTheLastReferenceToItsFlow)
{
	TSharedPtr<FControlFlow> Flow = MakeShared<FControlFlow>("SelfReleasing");
	UFlowTestSequence* Seq = Sequence.Get();
	// Captures the test's pointer by reference and clears it in mid-run, so only ExecuteFlow
	// itself can keep the flow alive for the second step.
	Flow->QueueFunction(FString(), [&Flow] { Flow.Reset(); })
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "AfterRelease");
	Flow->ExecuteFlow();
	// The flow stays alive until its running steps are done.
	EXPECT_EQ(Seq->JoinTrace(), "AfterRelease");
}

TEST_F(ControlFlow, RejectsBadRequestsWithALogLine)
{
	FLogCapture Capture;
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Rejects");
	UFlowTestSequence* Seq = Sequence.Get();
	UFlowTestSequence* Missing = nullptr;

	// A step for a null object is refused when it is queued, so it does not wait in the queue to
	// fail later.
	Flow->QueueFunction("Nothing", Missing, &UFlowTestSequence::Record, "X");
	EXPECT_EQ(Flow->NumInQueue(), 0);
	EXPECT_TRUE(Capture.Contains(FName("LogControlFlows"), ELogVerbosity::Warning, "QueueFunction: step 'Nothing' of flow 'Rejects' is bound to nothing; not queued"));

	Flow->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "Waiting");
	Flow->ExecuteFlow();
	// The flow is waiting, which counts as running. The second call only logs, and the trace below
	// still holds a single Waiting.
	Flow->ExecuteFlow();
	EXPECT_TRUE(Capture.Contains(FName("LogControlFlows"), ELogVerbosity::Warning, "ExecuteFlow: flow 'Rejects' is already running"));
	EXPECT_EQ(Seq->JoinTrace(), "Waiting");

	FControlFlow Unshared("OnTheStack");
	// Queueing on an unshared flow works; only running it is refused, and that is logged as an
	// error where the cases above give warnings.
	Unshared.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Never");
	Unshared.ExecuteFlow();
	EXPECT_TRUE(Capture.Contains(FName("LogControlFlows"), ELogVerbosity::Error, "ExecuteFlow: flow 'OnTheStack' is not held by a shared pointer and cannot run"));
	EXPECT_EQ(Seq->JoinTrace(), "Waiting");
}

TEST_F(ControlFlow, NamesUnnamedNodes)
{
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Host Session");
	EXPECT_EQ(Flow->FormatOrGetNewNodeDebugName("Given"), "Given");
	const FString First = Flow->FormatOrGetNewNodeDebugName(FString());
	// Leaving the argument out acts like an empty name, and each such call yields a new name.
	const FString Second = Flow->FormatOrGetNewNodeDebugName();
	EXPECT_FALSE(First.IsEmpty());
	EXPECT_NE(First, Second);
	EXPECT_TRUE(First.StartsWith("Host Session"));

	FString SeenName;
	Flow->QueueWait(FString(), [&SeenName](TSharedRef<FControlFlowNode> Node)
	{
		SeenName = Node->GetNodeName();
		Node->ContinueFlow();
	});
	Flow->ExecuteFlow();
	EXPECT_FALSE(SeenName.IsEmpty());
	// The queued node was named after the two direct calls and must not reuse either of their
	// names.
	EXPECT_NE(SeenName, First);
	EXPECT_NE(SeenName, Second);
	EXPECT_EQ(MakeShared<FControlFlow>()->GetFlowName(), "UnnamedFlow");
}
