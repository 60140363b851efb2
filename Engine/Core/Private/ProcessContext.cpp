#include "Misc/ProcessContext.h"

namespace
{
	FProcessContext*& CurrentProcess()
	{
		static FProcessContext* Current = nullptr;
		return Current;
	}

	FProcessContext& DefaultProcess()
	{
		static FProcessContext Default("Default");
		return Default;
	}
}

FProcessContext::FProcessContext(FString InName) : Name(std::move(InName))
{
}

FProcessContext::~FProcessContext()
{
	FProcessScope Scope(*this);
	Shutdown();
}

FProcessContext& FProcessContext::Current()
{
	FProcessContext* Current = CurrentProcess();
	return Current ? *Current : DefaultProcess();
}

void FProcessContext::Shutdown()
{
	FProcessScope Scope(*this);
	bShuttingDown = true;
	// A global's destructor may still use globals created before it, never after it.
	while (!Globals.empty())
	{
		std::unique_ptr<FHolderBase> Last = std::move(Globals.back());
		Globals.pop_back();
		for (auto It = Index.begin(); It != Index.end(); ++It)
		{
			if (It->second == Globals.size())
			{
				Index.erase(It);
				break;
			}
		}
		Last.reset();
	}
	bShuttingDown = false;
}

FProcessScope::FProcessScope(FProcessContext& Process) : Previous(CurrentProcess())
{
	CurrentProcess() = &Process;
}

FProcessScope::~FProcessScope()
{
	CurrentProcess() = Previous;
}
