/*
 * Keeps one current settings object per process and creates it on first request. The class comes
 * from SetGameUserSettingsClass, else from the engine configuration, else it is UGameUserSettings.
 * SetGameUserSettings can replace the object or switch it off with null. The current object is
 * rooted, so every path that replaces it goes through ReleaseInstance first.
 */
#include "GameFramework/GameUserSettings.h"

#include "EngineLogs.h"
#include "Misc/ConfigCacheIni.h"

IMPLEMENT_UCLASS(UGameUserSettings, "/Script/Engine", CLASS_Config)
{
	Builder.Config("GameUserSettings");
	Builder.Function("IsCrossPlayEnabled", &UGameUserSettings::IsCrossPlayEnabled, FUNC_BlueprintPure);
	Builder.Function("LoadSettings", &UGameUserSettings::LoadSettings, FUNC_BlueprintCallable);
}

namespace
{
	// Per process. The object is rooted while current; the weak pointer stays safe when the
	// process frees its objects before this state.
	struct FGameUserSettingsState
	{
		// Null means that no class was set from code, so the configured one is looked up.
		UClass* Class = nullptr;
		TWeakObjectPtr<UGameUserSettings> Instance;
		// Tells an explicit null apart from an object not created yet; without it the getter would
		// create a new one.
		bool bNone = false;
	};

	FGameUserSettingsState& GetState()
	{
		return FProcessContext::Current().Get<FGameUserSettingsState>();
	}

	void ReleaseInstance(FGameUserSettingsState& State)
	{
		// Get(true) also reaches an object already marked as garbage, whose root entry still has
		// to be removed.
		if (UGameUserSettings* Previous = State.Instance.Get(true))
		{
			Previous->RemoveFromRoot();
		}
		State.Instance.Reset();
	}

	UClass* GetConfiguredClass()
	{
		FString ClassName;
		if (!GConfig->GetString("/Script/Engine.Engine", "GameUserSettingsClassName", ClassName, GEngineIni) || ClassName.IsEmpty())
		{
			return UGameUserSettings::StaticClass();
		}
		UClass* Found = UClass::FindClass(ClassName);
		// A class that is unknown, unrelated or cannot be instantiated costs only a warning; the
		// default class is used instead.
		if (!Found || !Found->IsChildOf(UGameUserSettings::StaticClass()) || !Found->CanBeInstantiated())
		{
			UE_LOG(LogEngine, Warning, "GameUserSettingsClassName %s is not a game user settings class; using GameUserSettings", *ClassName);
			return UGameUserSettings::StaticClass();
		}
		return Found;
	}
}

UGameUserSettings* UGameUserSettings::GetGameUserSettings()
{
	FGameUserSettingsState& State = GetState();
	if (State.bNone)
	{
		return nullptr;
	}
	if (UGameUserSettings* Current = State.Instance.Get())
	{
		return Current;
	}
	// Reached with no usable instance, though the weak pointer may still hold one marked as
	// garbage, which must be unrooted before it is replaced.
	ReleaseInstance(State);
	UGameUserSettings* Settings = NewObject<UGameUserSettings>(GetTransientPackage(), State.Class ? State.Class : GetConfiguredClass());
	if (Settings)
	{
		Settings->AddToRoot();
		State.Instance = Settings;
	}
	return Settings;
}

bool UGameUserSettings::SetGameUserSettingsClass(UClass* InClass)
{
	// Null is accepted and goes back to the configured class.
	if (InClass && (!InClass->IsChildOf(StaticClass()) || !InClass->CanBeInstantiated()))
	{
		UE_LOG(LogEngine, Warning, "SetGameUserSettingsClass: %s is not a game user settings class", *InClass->GetName());
		return false;
	}
	FGameUserSettingsState& State = GetState();
	// Only drops the old object; the next GetGameUserSettings creates one of the new class.
	// Pointers callers kept to the old object are no longer protected by the root.
	ReleaseInstance(State);
	State.Class = InClass;
	State.bNone = false;
	return true;
}

void UGameUserSettings::SetGameUserSettings(UGameUserSettings* InSettings)
{
	FGameUserSettingsState& State = GetState();
	// Setting the current object again leaves its rooting alone, so it is never unrooted in
	// between.
	if (State.Instance.Get(true) == InSettings && InSettings)
	{
		State.bNone = false;
		return;
	}
	ReleaseInstance(State);
	State.bNone = InSettings == nullptr;
	if (InSettings)
	{
		InSettings->AddToRoot();
		State.Instance = InSettings;
	}
}
