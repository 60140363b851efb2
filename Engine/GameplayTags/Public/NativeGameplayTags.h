#pragma once

#include "GameplayTagContainer.h"

// Each module's build names its plugin and module; code built outside one registers without.
#ifndef UE_PLUGIN_NAME
#define UE_PLUGIN_NAME ""
#endif
#ifndef UE_MODULE_NAME
#define UE_MODULE_NAME ""
#endif

enum class ENativeGameplayTagToken
{
	PRIVATE_USE_MACRO_INSTEAD
};

// A tag declared in code, usually as a static through the macros below. It is registered for
// every process of the program while it lives, with the plugin, module and comment it was
// declared with; an invalid name logs an Error and leaves the tag invalid.
class FNativeGameplayTag
{
public:
	FNativeGameplayTag(FName PluginName, FName ModuleName, FName TagName, const FString& TagDevComment, ENativeGameplayTagToken);
	~FNativeGameplayTag();
	FNativeGameplayTag(const FNativeGameplayTag&) = delete;
	FNativeGameplayTag& operator=(const FNativeGameplayTag&) = delete;

	operator FGameplayTag() const { return InternalTag; }
	const FGameplayTag& GetTag() const { return InternalTag; }
	const FName& GetPluginName() const { return PluginName; }
	const FName& GetModuleName() const { return ModuleName; }
	const FString& GetDevComment() const { return DevComment; }

private:
	FGameplayTag InternalTag;
	FName PluginName;
	FName ModuleName;
	FString DevComment;
};

#define UE_DECLARE_GAMEPLAY_TAG_EXTERN(TagVariable) extern FNativeGameplayTag TagVariable;
#define UE_DEFINE_GAMEPLAY_TAG_COMMENT(TagVariable, Tag, Comment) \
	FNativeGameplayTag TagVariable(UE_PLUGIN_NAME, UE_MODULE_NAME, Tag, TEXT(Comment), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
#define UE_DEFINE_GAMEPLAY_TAG(TagVariable, Tag) \
	FNativeGameplayTag TagVariable(UE_PLUGIN_NAME, UE_MODULE_NAME, Tag, TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
#define UE_DEFINE_GAMEPLAY_TAG_STATIC(TagVariable, Tag) \
	static FNativeGameplayTag TagVariable(UE_PLUGIN_NAME, UE_MODULE_NAME, Tag, TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
