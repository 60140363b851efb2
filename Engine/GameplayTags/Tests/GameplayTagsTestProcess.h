#pragma once

#include "GameplayTags.h"
#include "Misc/ConfigCacheIni.h"

// A fresh simulated process whose "Engine" configuration holds the given text before anything
// asks for its tag manager.
class FGameplayTagsTestProcess
{
public:
	explicit FGameplayTagsTestProcess(const char* Name, const FString& EngineIni = FString())
		: Process(Name), Scope(Process)
	{
		if (!EngineIni.IsEmpty())
		{
			GConfig->LoadFromText(GEngineIni, EngineIni, FString(Name) + "/DefaultEngine.ini");
		}
	}

	FProcessContext& Get() { return Process; }

private:
	FProcessContext Process;
	FProcessScope Scope;
};

inline FGameplayTag Tag(const char* Name)
{
	return FGameplayTag::RequestGameplayTag(FName(Name), false);
}
