#include "Containers/Ticker.h"

#include "Misc/ProcessContext.h"

FTSTicker& FTSTicker::GetCoreTicker()
{
	return FProcessContext::Current().Get<FTSTicker>();
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(FTickerDelegate Delegate, float DelaySeconds)
{
	FDelegateHandle Handle{++NextId};
	Entries.push_back(FEntry{Handle.Id, std::move(Delegate), DelaySeconds, 0.0f, false});
	return Handle;
}

void FTSTicker::RemoveTicker(FDelegateHandle Handle)
{
	for (FEntry& Entry : Entries)
	{
		if (Entry.Id == Handle.Id)
		{
			Entry.bRemoved = true;
		}
	}
}

void FTSTicker::Tick(float DeltaSeconds)
{
	const size_t Count = Entries.size();
	for (size_t Index = 0; Index < Count; ++Index)
	{
		if (Entries[Index].bRemoved)
		{
			continue;
		}
		Entries[Index].Elapsed += DeltaSeconds;
		if (Entries[Index].Elapsed < Entries[Index].Delay)
		{
			continue;
		}
		Entries[Index].Elapsed = 0.0f;
		// Copy: the callback may add tickers and move the array.
		const FTickerDelegate Delegate = Entries[Index].Delegate;
		if (!Delegate.IsBound() || !Delegate.Execute(DeltaSeconds))
		{
			Entries[Index].bRemoved = true;
		}
	}
	std::erase_if(Entries, [](const FEntry& Entry) { return Entry.bRemoved; });
}

int32 FTSTicker::NumTickers() const
{
	int32 N = 0;
	for (const FEntry& Entry : Entries)
	{
		N += Entry.bRemoved ? 0 : 1;
	}
	return N;
}
