#pragma once

#include "CoreUObject.h"
#include "Simulation/Simulation.h"

#include <ostream>

// Readable expectations on texts.
inline void PrintTo(const FString& Text, std::ostream* Out)
{
	*Out << '"' << *Text << '"';
}

inline void PrintTo(const TArray<FString>& Texts, std::ostream* Out)
{
	*Out << "{";
	for (int32 Index = 0; Index < Texts.Num(); ++Index)
	{
		*Out << (Index ? ", " : " ") << '"' << *Texts[Index] << '"';
	}
	*Out << " }";
}

// Shared by the Engine suites. Test-only classes (subsystems, actors) are registered for the whole
// run; each takes part only while its scenario is active, so one suite's classes never show up
// in another suite's game instances.
namespace EngineTest
{
	inline FName& ActiveScenario()
	{
		static FName Scenario;
		return Scenario;
	}

	inline bool IsScenario(const char* Name)
	{
		return ActiveScenario() == FName(Name);
	}

	class FScenarioScope
	{
	public:
		explicit FScenarioScope(const char* Name) : Previous(ActiveScenario()) { ActiveScenario() = FName(Name); }
		~FScenarioScope() { ActiveScenario() = Previous; }
		FScenarioScope(const FScenarioScope&) = delete;
		FScenarioScope& operator=(const FScenarioScope&) = delete;

	private:
		FName Previous;
	};

	// What happened, in order, across processes ("Host: tick").
	inline TArray<FString>& Events()
	{
		static TArray<FString> List;
		return List;
	}

	inline void Record(const FString& Event)
	{
		Events().Add(FProcessContext::Current().GetName() + ": " + Event);
	}

	inline int32 IndexOf(const FString& Event)
	{
		return Events().Find(Event);
	}

	inline FGameProcessParams Params(const char* Name, const char* EngineIni = nullptr)
	{
		FGameProcessParams Result;
		Result.Name = Name;
		if (EngineIni)
		{
			Result.ConfigTexts.Add(TPair<FString, FString>{"Engine", EngineIni});
		}
		return Result;
	}
}
