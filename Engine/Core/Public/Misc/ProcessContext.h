#pragma once

#include "Containers/UnrealString.h"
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
