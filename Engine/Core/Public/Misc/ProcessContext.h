#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// One simulated game process. Everything the engine holds process-wide (objects, configuration,
// console variables, the command line, the engine object, online services ...) is a global of
// the current process, so a test can run a host and its clients side by side.
//
// Globals are created on first use and destroyed in reverse order of creation when the process
// ends. Code reaches them through the current process, which FProcessScope switches.
class FProcessContext
{
public:
	explicit FProcessContext(FString Name);
	~FProcessContext();
	FProcessContext(const FProcessContext&) = delete;
	FProcessContext& operator=(const FProcessContext&) = delete;

	// The process whose code is running now; the run's default process when none was entered.
	static FProcessContext& Current();
	const FString& GetName() const { return Name; }
	bool IsShuttingDown() const { return bShuttingDown; }

	template <typename T>
	T& Get()
	{
		if (T* Found = Find<T>())
		{
			return *Found;
		}
		auto Holder = std::make_unique<THolder<T>>();
		T& Value = Holder->Value;
		Index.emplace(std::type_index(typeid(T)), Globals.size());
		Globals.push_back(std::move(Holder));
		return Value;
	}

	template <typename T>
	T* Find()
	{
		const auto It = Index.find(std::type_index(typeid(T)));
		return It == Index.end() ? nullptr : &static_cast<THolder<T>*>(Globals[It->second].get())->Value;
	}

	// Destroys every global now (last created first); Get recreates on demand afterwards.
	void Shutdown();

private:
	struct FHolderBase
	{
		virtual ~FHolderBase() = default;
	};
	template <typename T>
	struct THolder final : FHolderBase
	{
		T Value;
	};

	FString Name;
	std::vector<std::unique_ptr<FHolderBase>> Globals;
	std::unordered_map<std::type_index, size_t> Index;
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
	// Per-process storage of every TProcessGlobal, keyed by the global's address.
	struct FProcessGlobalSlots
	{
		std::unordered_map<const void*, std::shared_ptr<void>> Slots;
		std::vector<std::shared_ptr<void>> Order;
		~FProcessGlobalSlots()
		{
			// Drop the look-up references first so that Order alone decides: last created, first destroyed.
			Slots.clear();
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
		auto It = Slots.Slots.find(this);
		if (It == Slots.Slots.end())
		{
			std::shared_ptr<void> Value = std::make_shared<T>();
			Slots.Order.push_back(Value);
			It = Slots.Slots.emplace(this, std::move(Value)).first;
		}
		return *static_cast<T*>(It->second.get());
	}
	T* operator->() const { return &Get(); }
	T& operator*() const { return Get(); }
};
