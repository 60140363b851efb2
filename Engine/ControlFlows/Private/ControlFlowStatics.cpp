#include "ControlFlowStatics.h"

#include "Containers/Ticker.h"

// The owned flows of one process.
struct FControlFlowRegistry
{
	struct FOwnedFlow
	{
		// Set while the flow must be kept: newly created, executing, or persistent.
		TSharedPtr<FControlFlow> Kept;
		TWeakPtr<FControlFlow> Flow;
		bool bPersistent = false;
	};

	// Keyed by the owner's weak pointer, which stays unique even after the owner is freed.
	TMap<TWeakObjectPtr<UObject>, TArray<FOwnedFlow>> FlowsByOwner;
	// Ties the purge ticker to this registry's lifetime.
	std::shared_ptr<bool> AliveToken = std::make_shared<bool>(true);
	bool bPurgeTickerActive = false;

	static FControlFlowRegistry& Get() { return FProcessContext::Current().Get<FControlFlowRegistry>(); }

	static bool ShouldKeep(const FOwnedFlow& Entry, const FControlFlow& Flow)
	{
		return Entry.bPersistent || Flow.State == FControlFlow::EState::NewlyCreated || Flow.State == FControlFlow::EState::Executing;
	}

	// Releases finished flows and forgets the ones nothing holds any more; false when none is left.
	static bool PurgeOwnerFlows(TArray<FOwnedFlow>& Flows)
	{
		Flows.RemoveAll([](FOwnedFlow& Entry)
		{
			const TSharedPtr<FControlFlow> Flow = Entry.Flow.Pin();
			if (!Flow)
			{
				return true;
			}
			if (!ShouldKeep(Entry, *Flow))
			{
				Entry.Kept.Reset();
			}
			return false;
		});
		return !Flows.IsEmpty();
	}

	void PurgeAll()
	{
		// Move the dropped flows out before they are freed: freeing runs their steps' destructors.
		TArray<TArray<FOwnedFlow>> Dropped;
		FlowsByOwner.RemoveAll([&Dropped](auto& Pair)
		{
			if (!Pair.Key.IsValid())
			{
				Dropped.Add(std::move(Pair.Value));
				return true;
			}
			return !PurgeOwnerFlows(Pair.Value);
		});
		// A flow whose owner went while it waited on a step stops here rather than at a completion
		// that may never come, and its cancel handler hears it. Handlers may create flows again:
		// the registry is no longer being walked.
		for (const TArray<FOwnedFlow>& Flows : Dropped)
		{
			for (const FOwnedFlow& Entry : Flows)
			{
				const TSharedPtr<FControlFlow> Flow = Entry.Flow.Pin();
				if (Flow && Flow->IsRunning())
				{
					UE_LOG(LogControlFlows, Verbose, "Flow '%s' stops: its owner is gone", *Flow->GetFlowName());
					Flow->CancelFlow();
				}
			}
		}
	}

	void EnsurePurgeTicker()
	{
		if (bPurgeTickerActive)
		{
			return;
		}
		bPurgeTickerActive = true;
		FTSTicker::GetCoreTicker().AddTicker(FTSTicker::FTickerDelegate::CreateSPLambda(AliveToken, [this](float)
		{
			PurgeAll();
			bPurgeTickerActive = !FlowsByOwner.IsEmpty();
			return bPurgeTickerActive;
		}));
	}

	TSharedPtr<FControlFlow> Create(const UObject* Owner, const FString& FlowName, bool bPersistent)
	{
		if (!IsValid(Owner))
		{
			UE_LOG(LogControlFlows, Warning, "Cannot create flow '%s': its owner is not a valid object", *FlowName);
			return nullptr;
		}
		PurgeAll();
		const TSharedRef<FControlFlow> Flow = MakeShared<FControlFlow>(FlowName);
		Flow->Owner = Owner;
		Flow->bHasOwner = true;

		TArray<FOwnedFlow>& Flows = FlowsByOwner.FindOrAdd(TWeakObjectPtr<UObject>(Owner));
		const int32 Replaced = Flows.RemoveAll([&Flow](const FOwnedFlow& Entry)
		{
			const TSharedPtr<FControlFlow> Existing = Entry.Flow.Pin();
			return Existing && Existing->GetFlowName() == Flow->GetFlowName();
		});
		if (Replaced > 0)
		{
			UE_LOG(LogControlFlows, Warning, "Flow '%s' of %s already existed; the new flow replaces it", *Flow->GetFlowName(), *Owner->GetName());
		}
		Flows.Add(FOwnedFlow{Flow, Flow, bPersistent});
		EnsurePurgeTicker();
		return Flow;
	}

	TArray<FOwnedFlow>* FindOwnerFlows(const UObject* Owner)
	{
		if (!IsValid(Owner))
		{
			return nullptr;
		}
		TArray<FOwnedFlow>* Flows = FlowsByOwner.Find(TWeakObjectPtr<UObject>(Owner));
		return Flows && PurgeOwnerFlows(*Flows) ? Flows : nullptr;
	}
};

TSharedPtr<FControlFlow> FControlFlowStatics::Create(const UObject* Owner, const FString& FlowName)
{
	return FControlFlowRegistry::Get().Create(Owner, FlowName, false);
}

TSharedPtr<FControlFlow> FControlFlowStatics::CreatePersistent(const UObject* Owner, const FString& FlowName)
{
	return FControlFlowRegistry::Get().Create(Owner, FlowName, true);
}

TSharedPtr<FControlFlow> FControlFlowStatics::Find(const UObject* Owner, const FString& FlowName)
{
	TArray<FControlFlowRegistry::FOwnedFlow>* Flows = FControlFlowRegistry::Get().FindOwnerFlows(Owner);
	if (!Flows)
	{
		return nullptr;
	}
	// Flows are named as FControlFlow names them, so an empty name finds the unnamed flow.
	const FString Wanted = FlowName.IsEmpty() ? FString(FControlFlow::UnnamedFlowName) : FlowName;
	for (FControlFlowRegistry::FOwnedFlow& Entry : *Flows)
	{
		const TSharedPtr<FControlFlow> Flow = Entry.Flow.Pin();
		if (Flow && Flow->GetFlowName() == Wanted)
		{
			Entry.Kept = Flow;
			return Flow;
		}
	}
	return nullptr;
}

int32 FControlFlowStatics::NumFlows(const UObject* Owner)
{
	const TArray<FControlFlowRegistry::FOwnedFlow>* Flows = FControlFlowRegistry::Get().FindOwnerFlows(Owner);
	return Flows ? Flows->Num() : 0;
}
