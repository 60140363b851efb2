/*
 * Ties a native tag's lifetime to an entry in the program-wide registry. Construction checks the
 * name, then stores the tag and appends a registration carrying this object's address; destruction
 * removes what carries that address.
 */
#include "NativeGameplayTags.h"

#include "GameplayTagsManager.h"
#include "NativeGameplayTagRegistry.h"

namespace UE::GameplayTags::Private
{
	FNativeTagRegistry& FNativeTagRegistry::Get()
	{
		// Never destroyed: native tags declared as statics withdraw themselves at program exit.
		static FNativeTagRegistry* Registry = new FNativeTagRegistry();
		return *Registry;
	}
}

using namespace UE::GameplayTags::Private;

FNativeGameplayTag::FNativeGameplayTag(FName InPluginName, FName InModuleName, FName TagName, const FString& TagDevComment, ENativeGameplayTagToken)
	: PluginName(InPluginName), ModuleName(InModuleName), DevComment(TagDevComment)
{
	// Checked without the manager: this runs during static initialisation, before any process.
	FText Error;
	if (!CheckTagText(TagName.ToString(), &Error, nullptr))
	{
		UE_LOG(LogGameplayTags, Error, "Native gameplay tag \"%s\" of module %s is not a valid tag name: %s", TagName.GetPlainNameString(), ModuleName.GetPlainNameString(), *Error.ToString());
		// InternalTag stays invalid, which tells the destructor that nothing was registered.
		return;
	}
	InternalTag = FGameplayTag(TagName);
	FNativeTagRegistry::Get().Registrations.Add(FNativeTagRegistration{TagName, DevComment, PluginName, ModuleName, this});
}

FNativeGameplayTag::~FNativeGameplayTag()
{
	if (!InternalTag.IsValid())
	{
		return;
	}
	FNativeTagRegistry& Registry = FNativeTagRegistry::Get();
	// Matched by address, not by name, so another object's registration of the same tag name
	// survives. The generation moves only if an entry really went.
	if (Registry.Registrations.RemoveAll([this](const FNativeTagRegistration& Registration) { return Registration.Owner == this; }) > 0)
	{
		++Registry.Generation;
	}
}
