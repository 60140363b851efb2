/*
 * Checks branch points, where a definer adds branches under integer keys and returns the key of
 * the one to run before the flow goes on. Small lambdas cover the choice, the naming and a key
 * that was not added. A larger sequence object then puts three loops and a wait inside one branch,
 * to show that nested passes keep their order. Its waits park their nodes in the inherited
 * PendingNodes, and the test continues them one by one.
 */
#include "ControlFlowTestSupport.h"

namespace
{
	class ControlFlowBranch : public FFlowTestFixture
	{
	};

	// The shape of a session creation: clean up every backend, create the main session, create the
	// mirrors on the other backends, store metadata on every backend, start the game.
	class USessionCreationShape : public UFlowTestSequence
	{
		DECLARE_UCLASS(USessionCreationShape, UFlowTestSequence)
	public:
		TArray<FString> Backends;
		int32 CleanupIndex = 0;
		int32 MirrorIndex = 0;
		int32 MetadataIndex = 0;

		// Queues the whole creation on branch 0 and chooses that branch by returning its key. Each
		// loop has an index of its own, so each walks Backends from the start regardless of where
		// the loop before it ended.
		int32 DefineCreation(TSharedRef<FControlFlowBranch> Branch)
		{
			Branch->AddOrGetBranch(0, "Creating session")
				.QueueConditionalLoop(FString(), this, &USessionCreationShape::CleanupSessions)
				.QueueWait(FString(), this, &UFlowTestSequence::Wait, "CreateMain")
				.QueueConditionalLoop(FString(), this, &USessionCreationShape::CreateMirrorSessions)
				.QueueConditionalLoop(FString(), this, &USessionCreationShape::StoreSessionMetadata)
				.QueueFunction(FString(), this, &UFlowTestSequence::Record, "StartGame");
			return 0;
		}
		EConditionalLoopResult CleanupSessions(TSharedRef<FConditionalLoop> Loop)
		{
			// Ends the loop and also guards the array access below; with no backends the loop
			// finishes without a pass.
			if (!Backends.IsValidIndex(CleanupIndex))
			{
				return EConditionalLoopResult::LoopFinished;
			}
			// The label is built now, from the current index. The increment is queued behind the
			// wait, so the index moves on only once this backend's node is continued, and the next
			// definer call sees the next backend.
			Loop->CheckConditionFirst()
				.QueueWait(FString(), this, &UFlowTestSequence::Wait, "Destroy" + Backends[CleanupIndex])
				.QueueFunction(FString(), [this] { ++CleanupIndex; });
			return EConditionalLoopResult::RunLoop;
		}
		EConditionalLoopResult CreateMirrorSessions(TSharedRef<FConditionalLoop> Loop)
		{
			if (!Backends.IsValidIndex(MirrorIndex))
			{
				return EConditionalLoopResult::LoopFinished;
			}
			// The pass is taken before the index test because index 0 needs one too: its only step
			// is the increment. Without that step the index would stay 0 and the loop would not
			// end.
			FControlFlow& Pass = Loop->CheckConditionFirst();
			// The hosting backend (index 0) has no mirror of itself.
			if (MirrorIndex != 0)
			{
				Pass.QueueWait(FString(), this, &UFlowTestSequence::Wait, "Mirror" + Backends[MirrorIndex]);
			}
			Pass.QueueFunction(FString(), [this] { ++MirrorIndex; });
			return EConditionalLoopResult::RunLoop;
		}
		EConditionalLoopResult StoreSessionMetadata(TSharedRef<FConditionalLoop> Loop)
		{
			if (!Backends.IsValidIndex(MetadataIndex))
			{
				return EConditionalLoopResult::LoopFinished;
			}
			Loop->CheckConditionFirst()
				.QueueWait(FString(), this, &UFlowTestSequence::Wait, "Metadata" + Backends[MetadataIndex])
				.QueueFunction(FString(), [this] { ++MetadataIndex; });
			return EConditionalLoopResult::RunLoop;
		}
	};
}

IMPLEMENT_UCLASS(USessionCreationShape, "/Script/ControlFlowsTests", CLASS_None)
{
}

TEST_F(ControlFlowBranch, RunsTheChosenBranchInPlaceThenGoesOn)
{
	struct FCase
	{
		int32 Chosen;
		const char* Expected;
	};
	// Both branches are defined in each case, but only the chosen one may leave labels. Case 1
	// also has a wait step inside the branch, which must end before After runs.
	const FCase Cases[] = {{0, "Before,Zero,After"}, {1, "Before,One,OneWait,After"}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Chosen);
		UFlowTestSequence* Seq = Sequence.Get();
		Seq->Trace.Reset();
		// Filled inside the definer and checked after the flow has run.
		FString UnnamedName;
		FString NamedName;
		const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Branching");
		Flow->QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Before")
			.QueueControlFlowBranch(FString(), [&](TSharedRef<FControlFlowBranch> Branch)
			{
				Branch->AddOrGetBranch(0, "Named").QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Zero");
				Branch->AddOrGetBranch(1)
					.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "One")
					.QueueWait(FString(), Seq, &UFlowTestSequence::WaitAndContinue, "OneWait");
				// Key 0 exists already, so the existing branch comes back and keeps its first
				// name; Renamed is ignored.
				NamedName = Branch->AddOrGetBranch(0, "Renamed").GetFlowName();
				// A branch added without a name gets one made from its key, here 1.
				UnnamedName = Branch->AddOrGetBranch(1).GetFlowName();
				// Four calls so far, but only two different keys.
				EXPECT_EQ(Branch->NumBranches(), 2);
				return Case.Chosen;
			})
			.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "After");
		Flow->ExecuteFlow();

		EXPECT_EQ(Seq->JoinTrace(), Case.Expected);
		EXPECT_EQ(UnnamedName, "UnnamedBranch_1");
		EXPECT_EQ(NamedName, "Named");
		EXPECT_FALSE(Flow->IsRunning());
	}
}

TEST_F(ControlFlowBranch, BranchNotAddedRunsNothingAndWarns)
{
	FLogCapture Capture;
	UFlowTestSequence* Seq = Sequence.Get();
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Host Session");
	Flow->QueueControlFlowBranch("Choose", [&](TSharedRef<FControlFlowBranch> Branch)
		{
			Branch->AddOrGetBranch(0).QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "Zero");
			// Only key 0 was added. An unknown key skips the branch point with a warning and does
			// not stop the flow, so After still runs.
			return 5;
		})
		.QueueFunction(FString(), Seq, &UFlowTestSequence::Record, "After");
	Flow->ExecuteFlow();
	EXPECT_EQ(Seq->JoinTrace(), "After");
	EXPECT_TRUE(Capture.Contains(FName("LogControlFlows"), ELogVerbosity::Warning, "Branch point 'Choose' of flow 'Host Session' chose branch 5, which it did not add; no branch runs"));
}

TEST_F(ControlFlowBranch, LoopsInsideABranchRunEachBackendInTurn)
{
	USessionCreationShape* Creation = NewObject<USessionCreationShape>();
	// Keeps the object alive for the whole test, since steps bound to an object that is gone are
	// skipped.
	TStrongObjectPtr<USessionCreationShape> Keep(Creation);
	Creation->Backends = {"EOS", "Steam", "Null"};
	const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>("Host Session");
	Flow->QueueControlFlowBranch(FString(), Creation, &USessionCreationShape::DefineCreation);
	Flow->ExecuteFlow();

	// Nine continues in all: three destroys, the main session, two mirrors and three metadata
	// writes. StartGame runs inside the last one.
	while (Creation->ContinueOldest())
	{
		EXPECT_TRUE(Creation->PendingNodes.Num() <= 1) << "one backend at a time";
	}
	EXPECT_EQ(Creation->JoinTrace(), "DestroyEOS,DestroySteam,DestroyNull,CreateMain,MirrorSteam,MirrorNull,MetadataEOS,MetadataSteam,MetadataNull,StartGame");
	EXPECT_FALSE(Flow->IsRunning());
}
