/*
 * Runs delegates after a delay and repeats them until they return false or are removed. Tick adds
 * the elapsed time to the live entries and executes those that are due. While a tick runs, removal
 * only marks an entry, and marked entries are erased when the outermost tick ends, so indices stay
 * valid if a delegate adds, removes or ticks again.
 */
#include "Containers/Ticker.h"

#include "Misc/ProcessContext.h"

FTSTicker& FTSTicker::GetCoreTicker()
{
	return FProcessContext::Current().Get<FTSTicker>();
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(FTickerDelegate Delegate, float DelaySeconds)
{
	FDelegateHandle Handle{++NextId};
	Entries.push_back(std::make_unique<FEntry>(FEntry{Handle.Id, std::move(Delegate), DelaySeconds, 0.0f, false}));
	return Handle;
}

void FTSTicker::RemoveTicker(FDelegateHandle Handle)
{
	for (const std::unique_ptr<FEntry>& Entry : Entries)
	{
		if (Entry->Id == Handle.Id)
		{
			Entry->bRemoved = true;
			bHasRemoved = true;
		}
	}
	if (TickDepth == 0)
	{
		std::erase_if(Entries, [](const std::unique_ptr<FEntry>& Entry) { return Entry->bRemoved; });
		bHasRemoved = false;
	}
}

void FTSTicker::Tick(float DeltaSeconds)
{
	++TickDepth;
	// Taken before the loop, so tickers added by a delegate are not visited in this pass.
	const size_t Count = Entries.size();
	for (size_t Index = 0; Index < Count; ++Index)
	{
		FEntry& Entry = *Entries[Index];
		if (Entry.bRemoved)
		{
			continue;
		}
		Entry.Elapsed += DeltaSeconds;
		if (Entry.Elapsed < Entry.Delay)
		{
			continue;
		}
		// Time past the delay is dropped: with a delay of 1 and steps of 0.75, the ticker fires at
		// 1.5 and 3.0.
		Entry.Elapsed = 0.0f;
		// The entry stays where it is and keeps its delegate until the outermost tick ends.
		if (!Entry.Delegate.IsBound() || !Entry.Delegate.ExecuteInPlace(DeltaSeconds))
		{
			Entry.bRemoved = true;
			bHasRemoved = true;
		}
	}
	if (--TickDepth == 0 && bHasRemoved)
	{
		std::erase_if(Entries, [](const std::unique_ptr<FEntry>& Entry) { return Entry->bRemoved; });
		bHasRemoved = false;
	}
}

int32 FTSTicker::NumTickers() const
{
	int32 N = 0;
	for (const std::unique_ptr<FEntry>& Entry : Entries)
	{
		N += Entry->bRemoved ? 0 : 1;
	}
	return N;
}
