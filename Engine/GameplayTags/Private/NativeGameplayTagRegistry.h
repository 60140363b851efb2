#pragma once

#include "CoreMinimal.h"

namespace UE::GameplayTags::Private
{
	// One native registration: a FNativeGameplayTag (Owner) or an AddNativeGameplayTag call (no owner).
	struct FNativeTagRegistration
	{
		FName TagName;
		FString DevComment;
		FName PluginName;
		FName ModuleName;
		const void* Owner = nullptr;
	};

	// Native tags of the whole program, shared by every process's manager. Registrations are
	// appended; a withdrawal (a native tag destroyed) bumps the generation so managers rebuild.
	struct FNativeTagRegistry
	{
		TArray<FNativeTagRegistration> Registrations;
		TSet<FName> NamesAddedAtRunTime;
		uint64 Generation = 0;

		static FNativeTagRegistry& Get();
	};

	// The name rules of UGameplayTagsManager::IsValidGameplayTagString, usable before any process exists.
	bool CheckTagText(const FString& TagText, FText* OutError, FString* OutFixedString);
}
