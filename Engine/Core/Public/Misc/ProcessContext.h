#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"

#include <memory>
#include <vector>

namespace UE::Core::Private
{
	// Slot numbers of process globals, handed out once per run on first use and never 0.
	uint32 NextProcessGlobalSlot();

	// The slot of one type of global. A zero-initialised static, numbered on first use, so that
	// it is ready whatever the order in which statics are initialised.
	template <typename T>
	struct TProcessGlobalSlot
	{
		static inline uint32 Slot = 0;

		static uint32 Get()
		{
			if (Slot == 0) [[unlikely]]
			{
				Slot = NextProcessGlobalSlot();
			}
			return Slot;
		}
	};
}

// One simulated game process. Everything the engine holds process-wide (objects, configuration,
// console variables, the command line, the engine object, online services ...) is a global of
// the current process, so a test can run a host and its clients side by side.
//
// Globals are created on first use and destroyed in reverse order of creation when the process
// ends. Code reaches them through the current process, which FProcessScope switches. Each type
// of global has a slot number for the run, and each process a direct table of slots: a look-up
// on the frame's paths is an index, not a hash.
class FProcessContext
{
public:
	explicit FProcessContext(FString Name);
	~FProcessContext();
	FProcessContext(const FProcessContext&) = delete;
	FProcessContext& operator=(const FProcessContext&) = delete;

	// The process whose code is running now; the run's default process when none was entered.
	static FProcessContext& Current() { return CurrentProcess ? *CurrentProcess : DefaultProcess(); }
	const FString& GetName() const { return Name; }
	bool IsShuttingDown() const { return bShuttingDown; }

	template <typename T>
	T& Get()
	{
		if (T* Found = Find<T>())
		{
			return *Found;
		}
		return Create<T>();
	}

	template <typename T>
	T* Find()
	{
		return static_cast<T*>(FindSlot(UE::Core::Private::TProcessGlobalSlot<T>::Get()));
	}

	// The global in a slot, or null.
	void* FindSlot(uint32 Slot) const { return Slot < Slots.size() ? Slots[Slot] : nullptr; }

	// Destroys every global now (last created first); Get recreates on demand afterwards.
	void Shutdown();

private:
	struct FHolderBase
	{
		virtual ~FHolderBase() = default;
		uint32 Slot = 0;
	};
	template <typename T>
	struct THolder final : FHolderBase
	{
		T Value;
	};

	template <typename T>
	T& Create()
	{
		auto Holder = std::make_unique<THolder<T>>();
		T& Value = Holder->Value;
		const uint32 Slot = UE::Core::Private::TProcessGlobalSlot<T>::Get();
		Holder->Slot = Slot;
		Globals.push_back(std::move(Holder));
		SetSlot(Slot, &Value);
		return Value;
	}
	void SetSlot(uint32 Slot, void* Value);
	static FProcessContext& DefaultProcess();

	static FProcessContext* CurrentProcess;

	FString Name;
	std::vector<std::unique_ptr<FHolderBase>> Globals;
	// Indexed by slot number; null where this process has no such global.
	std::vector<void*> Slots;
	bool bShuttingDown = false;
	friend class FProcessScope;
};

// Makes a process current for its lifetime and restores the previous one afterwards.
class FProcessScope
{
public:
	explicit FProcessScope(FProcessContext& Process);
	~FProcessScope();
	FProcessScope(const FProcessScope&) = delete;
	FProcessScope& operator=(const FProcessScope&) = delete;

private:
	FProcessContext* Previous;
};

namespace UE::Core::Private
{
	// Per-process storage of every TProcessGlobal, indexed by the global's slot number. The
	// values go together, last created first, when this holder goes.
	struct FProcessGlobalSlots
	{
		std::vector<std::shared_ptr<void>> BySlot;
		std::vector<std::shared_ptr<void>> Order;
		~FProcessGlobalSlots()
		{
			// Drop the look-up references first so that Order alone decides: last created, first destroyed.
			BySlot.clear();
			while (!Order.empty())
			{
				Order.pop_back();
			}
		}
	};
}

// A process-wide value declared like an ordinary static (for example a class's static delegate)
// whose instance belongs to the current process: `FCoreDelegates::Foo->Broadcast()`.
template <typename T>
class TProcessGlobal
{
public:
	TProcessGlobal() = default;
	TProcessGlobal(const TProcessGlobal&) = delete;
	TProcessGlobal& operator=(const TProcessGlobal&) = delete;

	T& Get() const
	{
		auto& Slots = FProcessContext::Current().Get<UE::Core::Private::FProcessGlobalSlots>();
		if (Slot == 0) [[unlikely]]
		{
			Slot = UE::Core::Private::NextProcessGlobalSlot();
		}
		if (Slot < Slots.BySlot.size() && Slots.BySlot[Slot]) [[likely]]
		{
			return *static_cast<T*>(Slots.BySlot[Slot].get());
		}
		std::shared_ptr<void> Value = std::make_shared<T>();
		Slots.Order.push_back(Value);
		if (Slots.BySlot.size() <= Slot)
		{
			Slots.BySlot.resize(Slot + 1);
		}
		Slots.BySlot[Slot] = std::move(Value);
		return *static_cast<T*>(Slots.BySlot[Slot].get());
	}
	T* operator->() const { return &Get(); }
	T& operator*() const { return Get(); }

private:
	// Numbered on first use; zero-initialised before any static is constructed.
	mutable uint32 Slot = 0;
};
