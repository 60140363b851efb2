#include "Misc/ProcessContext.h"

FProcessContext* FProcessContext::CurrentProcess = nullptr;

namespace UE::Core::Private
{
	uint32 NextProcessGlobalSlot()
	{
		static uint32 LastSlot = 0;
		return ++LastSlot;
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

FProcessContext& FProcessContext::DefaultProcess()
{
	static FProcessContext Default("Default");
	return Default;
}

void FProcessContext::SetSlot(uint32 Slot, void* Value)
{
	if (Slots.size() <= Slot)
	{
		Slots.resize(Slot + 1, nullptr);
	}
	Slots[Slot] = Value;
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
		// Out of its slot first: while it goes, the process no longer finds it.
		if (Last->Slot < Slots.size())
		{
			Slots[Last->Slot] = nullptr;
		}
		Last.reset();
	}
	bShuttingDown = false;
}

FProcessScope::FProcessScope(FProcessContext& Process) : Previous(FProcessContext::CurrentProcess)
{
	FProcessContext::CurrentProcess = &Process;
}

FProcessScope::~FProcessScope()
{
	FProcessContext::CurrentProcess = Previous;
}
