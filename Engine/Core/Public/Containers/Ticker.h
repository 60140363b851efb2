#pragma once

#include "Delegates/Delegate.h"
#include "HAL/CoreTypes.h"

#include <memory>
#include <vector>

// Per-process list of callbacks run once per frame, first thing in the frame (the online
// services complete their calls from here). A callback returning false is removed.
// Adding or removing from inside a tick is safe: new tickers first run on the next Tick.
class FTSTicker
{
public:
	DECLARE_DELEGATE_RetVal_OneParam(bool, FTickerDelegate, float);

	struct FDelegateHandle
	{
		uint64 Id = 0;
		bool IsValid() const { return Id != 0; }
		void Reset() { Id = 0; }
		friend bool operator==(const FDelegateHandle& A, const FDelegateHandle& B) { return A.Id == B.Id; }
	};

	// The current process's ticker.
	static FTSTicker& GetCoreTicker();

	FDelegateHandle AddTicker(FTickerDelegate Delegate, float DelaySeconds = 0.0f);
	void RemoveTicker(FDelegateHandle Handle);
	void Tick(float DeltaSeconds);
	int32 NumTickers() const;

private:
	struct FEntry
	{
		uint64 Id;
		FTickerDelegate Delegate;
		float Delay;
		float Elapsed;
		bool bRemoved;
	};
	// Entries stay where they are while a tick runs them: a callback may add tickers and grow
	// the list, and removed entries go only when the outermost tick ends.
	std::vector<std::unique_ptr<FEntry>> Entries;
	uint64 NextId = 0;
	int32 TickDepth = 0;
	bool bHasRemoved = false;
};
