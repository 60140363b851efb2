/*
 * Checks how flows are registered by owner and name: what Find returns over a flow's life, how a
 * duplicate name is handled and what happens once the owner is gone. Tests keep a weak pointer
 * where the question is whether the statics hold the flow, and a shared pointer where the flow
 * must outlive their hold. Frame moves time on by ticking the core ticker and then collecting
 * garbage, so a check after it sees what is left one frame later.
 */
#include "ControlFlowTestSupport.h"

#include "Containers/Ticker.h"

namespace
{
	class ControlFlowStatics : public FFlowTestFixture
	{
	protected:
		// One frame: the ticker runs, then garbage is collected.
		static void Frame()
		{
			// Ticks before collecting, so an owner collected in this frame is first seen as gone
			// by the ticker in the next one.
			FTSTicker::GetCoreTicker().Tick(0.016f);
			CollectGarbage();
		}
	};
}

TEST_F(ControlFlowStatics, FindsAnOwnersFlowInEveryState)
{
	UFlowTestSequence* Seq = Sequence.Get();
	const FString Name = "Authentication Sequence";

	// Newly created, held by nobody but the statics.
	TWeakPtr<FControlFlow> Created = FControlFlowStatics::Create(Seq, Name);
	// A frame has to pass before the check, or it would not show that the statics keep a flow
	// nobody has executed yet.
	Frame();
	ASSERT_TRUE(Created.IsValid());
	EXPECT_EQ(FControlFlowStatics::Find(Seq, Name), Created.Pin());
	EXPECT_EQ(FControlFlowStatics::Find(Seq, "authentication sequence"), Created.Pin()) << "names ignore case";

	// Executing, waiting for a login.
	Created.Pin()->QueueWait(FString(), Seq, &UFlowTestSequence::Wait, "Login").QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Finish");
	Created.Pin()->ExecuteFlow();
	Frame();
	ASSERT_TRUE(Created.IsValid()) << "an executing flow is kept";
	EXPECT_EQ(FControlFlowStatics::Find(Seq, Name), Created.Pin());

	// Finished: found while its owner still holds it, then reset and reused.
	TSharedPtr<FControlFlow> Held = Created.Pin();
	// Held was pinned before this continue, because the flow finishes here and the statics stop
	// keeping it; without Held the frame below would drop it.
	ASSERT_TRUE(Seq->ContinueOldest());
	EXPECT_EQ(Seq->JoinTrace(), "Login,Finish");
	Frame();
	{
		// Found lives only in this block, so it cannot be what keeps the flow alive in the next
		// frame.
		const TSharedPtr<FControlFlow> Found = FControlFlowStatics::Find(Seq, Name);
		ASSERT_EQ(Found, Held);
		Found->Reset();
		Found->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Again");
		// Gives up the test's last lasting reference. From here the refilled flow, not yet
		// executed, survives through the statics alone.
		Held.Reset();
	}
	Frame();
	ASSERT_TRUE(Created.IsValid()) << "a found flow is kept again until it finishes";
	Created.Pin()->ExecuteFlow();
	EXPECT_EQ(Seq->JoinTrace(), "Login,Finish,Again");

	// Finished and held by nobody: dropped.
	Frame();
	EXPECT_FALSE(Created.IsValid());
	EXPECT_EQ(FControlFlowStatics::Find(Seq, Name), nullptr);

	// Persistent: kept after finishing.
	TWeakPtr<FControlFlow> Persistent = FControlFlowStatics::CreatePersistent(Seq, "Host Session");
	Persistent.Pin()->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Hosted");
	Persistent.Pin()->ExecuteFlow();
	Frame();
	ASSERT_TRUE(Persistent.IsValid());
	EXPECT_EQ(FControlFlowStatics::Find(Seq, "Host Session"), Persistent.Pin());
	// Only the persistent flow is left; the finished Authentication Sequence no longer counts.
	EXPECT_EQ(FControlFlowStatics::NumFlows(Seq), 1);
}

TEST_F(ControlFlowStatics, FlowsBelongToTheirOwner)
{
	UFlowTestSequence* First = Sequence.Get();
	TStrongObjectPtr<UFlowTestSequence> Second(NewObject<UFlowTestSequence>());
	const TSharedPtr<FControlFlow> FirstFlow = FControlFlowStatics::Create(First, "JoinSession");
	const TSharedPtr<FControlFlow> SecondFlow = FControlFlowStatics::Create(Second.Get(), "JoinSession");
	const TSharedPtr<FControlFlow> Unnamed = FControlFlowStatics::Create(First, FString());

	EXPECT_NE(FirstFlow, SecondFlow);
	EXPECT_EQ(FControlFlowStatics::Find(First, "JoinSession"), FirstFlow);
	EXPECT_EQ(FControlFlowStatics::Find(Second.Get(), "JoinSession"), SecondFlow);
	// An empty name is stored and found like any other, so First has two flows below.
	EXPECT_EQ(FControlFlowStatics::Find(First, FString()), Unnamed);
	EXPECT_EQ(FControlFlowStatics::Find(Second.Get(), "Missing"), nullptr);
	EXPECT_EQ(FControlFlowStatics::NumFlows(First), 2);
}

TEST_F(ControlFlowStatics, RejectsAnInvalidOwnerAndReplacesADuplicate)
{
	FLogCapture Capture;
	EXPECT_EQ(FControlFlowStatics::Create(nullptr, "Orphan"), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogControlFlows"), ELogVerbosity::Warning, "Cannot create flow 'Orphan': its owner is not a valid object"));
	EXPECT_EQ(FControlFlowStatics::Find(nullptr, "Orphan"), nullptr);

	UFlowTestSequence* Seq = Sequence.Get();
	const TSharedPtr<FControlFlow> Old = FControlFlowStatics::Create(Seq, "Host Session");
	// Old is still held by the test, so replacing it removes the entry and not the object. Find
	// must return New and the count must stay 1.
	const TSharedPtr<FControlFlow> New = FControlFlowStatics::Create(Seq, "Host Session");
	EXPECT_TRUE(Capture.Contains(FName("LogControlFlows"), ELogVerbosity::Warning, FString::Printf("Flow 'Host Session' of %s already existed; the new flow replaces it", *Seq->GetName())));
	EXPECT_EQ(FControlFlowStatics::Find(Seq, "Host Session"), New);
	EXPECT_EQ(FControlFlowStatics::NumFlows(Seq), 1);
}

TEST_F(ControlFlowStatics, FlowsOfAnOwnerThatIsGoneAreDropped)
{
	UFlowTestSequence* Owner = NewObject<UFlowTestSequence>();
	// No strong pointer holds this owner; the root set keeps it until the test lets it go.
	Owner->AddToRoot();
	TArray<FString> Trace;
	TSharedPtr<FControlFlowNode> InFlight;
	TWeakPtr<FControlFlow> Unheld = FControlFlowStatics::Create(Owner, "Authentication Sequence");
	const TSharedPtr<FControlFlow> Held = FControlFlowStatics::Create(Owner, "Host Session");
	// The pinned copy of Unheld lives only as long as this loop, after which the test has just the
	// weak pointer to it.
	for (const TSharedPtr<FControlFlow>& Flow : {Unheld.Pin(), Held})
	{
		// Both flows write to the same InFlight, so after the loop it is the node of Held, the
		// second in the list. The order of the list matters for the continue further down.
		Flow->QueueWait(FString(), [&InFlight](TSharedRef<FControlFlowNode> Node) { InFlight = Node; })
			.QueueFunction(FString(), [&Trace, Name = Flow->GetFlowName()] { Trace.Add(Name); });
		Flow->ExecuteFlow();
	}
	const TWeakObjectPtr<UFlowTestSequence> WeakOwner(Owner);

	Owner->RemoveFromRoot();
	// Two frames are needed: this one collects the owner after its tick, and the tick of the next
	// one finds the owner gone.
	Frame();
	ASSERT_FALSE(WeakOwner.IsValid());
	Frame();

	EXPECT_FALSE(Unheld.IsValid()) << "the statics no longer keep the flow of a destroyed owner";
	// A flow someone else holds stops before its next step.
	InFlight->ContinueFlow();
	EXPECT_TRUE(Trace.IsEmpty());
	EXPECT_FALSE(Held->IsRunning());
	FLogCapture Capture;
	// Held has stopped by now, so the refusal comes from the missing owner and not from a flow
	// that is already running.
	Held->ExecuteFlow();
	EXPECT_TRUE(Capture.Contains(FName("LogControlFlows"), ELogVerbosity::Warning, "ExecuteFlow: the owner of flow 'Host Session' is gone"));
}

TEST_F(ControlFlowStatics, RunningFlowOfAnOwnerThatIsGoneIsCancelledOnce)
{
	// Whichever comes first, the next frame or the late continue, stops the flow and tells it once.
	for (const bool bContinueBeforeFrame : {false, true})
	{
		SCOPED_TRACE(bContinueBeforeFrame ? "continued before the frame" : "frame first");
		UFlowTestSequence* Owner = NewObject<UFlowTestSequence>();
		Owner->AddToRoot();
		TArray<FString> Trace;
		TSharedPtr<FControlFlowNode> InFlight;
		const TSharedPtr<FControlFlow> Flow = FControlFlowStatics::Create(Owner, "Authentication Sequence");
		// The handler and the next step write to one trace, so a single comparison shows both that
		// the cancel was reported once and that no further step ran.
		Flow->OnFlowCancel().BindLambda([&Trace] { Trace.Add("cancelled"); });
		Flow->QueueWait(FString(), [&InFlight](TSharedRef<FControlFlowNode> Node) { InFlight = Node; })
			.QueueFunction(FString(), [&Trace] { Trace.Add("next step"); });
		Flow->ExecuteFlow();
		ASSERT_TRUE(InFlight);

		// Marking makes the owner count as gone at once, without a collection. The case that
		// continues before any frame depends on that.
		Owner->MarkAsGarbage();
		if (bContinueBeforeFrame)
		{
			InFlight->ContinueFlow();
			// Here the continue itself must notice the missing owner, as no tick has run yet.
			EXPECT_EQ(FString::Join(Trace, ","), FString("cancelled"));
		}
		Frame();
		EXPECT_EQ(FString::Join(Trace, ","), FString("cancelled"));
		EXPECT_FALSE(Flow->IsRunning());
		// The flow has already been cancelled in both orders, so neither a late continue nor
		// another frame may report it again.
		InFlight->ContinueFlow();
		Frame();
		EXPECT_EQ(FString::Join(Trace, ","), FString("cancelled"));
		Owner->RemoveFromRoot();
	}
}
