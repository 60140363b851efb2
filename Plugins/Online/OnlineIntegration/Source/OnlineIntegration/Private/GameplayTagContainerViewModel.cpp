/*
 * Wraps a gameplay tag container so that views can bind to it. The mutators return early when they
 * detect that nothing would change; otherwise they write Tags first and then broadcast the field,
 * so a listener reads the new container. SetTag and ResetTags follow the same rule, the former by
 * handing over to AddTag or RemoveTag.
 */
#include "GameplayTagContainerViewModel.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UGameplayTagContainerViewModel, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("Tags", &UGameplayTagContainerViewModel::Tags, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("AddTag", &UGameplayTagContainerViewModel::AddTag, FUNC_BlueprintCallable);
	Builder.Function("RemoveTag", &UGameplayTagContainerViewModel::RemoveTag, FUNC_BlueprintCallable);
	Builder.Function("SetTag", &UGameplayTagContainerViewModel::SetTag, FUNC_BlueprintCallable);
	Builder.Function("ResetTags", &UGameplayTagContainerViewModel::ResetTags, FUNC_BlueprintCallable);
	Builder.Function("HasTagExact", &UGameplayTagContainerViewModel::HasTagExact, FUNC_BlueprintPure);
	Builder.Function("HasAllExact", &UGameplayTagContainerViewModel::HasAllExact, FUNC_BlueprintPure);
	Builder.Function("HasTag", &UGameplayTagContainerViewModel::HasTag, FUNC_BlueprintPure);
}

void UGameplayTagContainerViewModel::AddTag(const FGameplayTag& Tag)
{
	if (Tag.IsValid() && Tags.HasTagExact(Tag))
	{
		return;
	}
	Tags.AddTag(Tag);
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Tags);
}

void UGameplayTagContainerViewModel::RemoveTag(const FGameplayTag& Tag)
{
	if (!Tag.IsValid() || !Tags.HasTagExact(Tag))
	{
		return;
	}
	Tags.RemoveTag(Tag);
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Tags);
}

void UGameplayTagContainerViewModel::SetTag(const FGameplayTag& Tag, bool bSet)
{
	if (bSet)
	{
		AddTag(Tag);
	}
	else
	{
		RemoveTag(Tag);
	}
}

void UGameplayTagContainerViewModel::ResetTags(const FGameplayTagContainer& InTags)
{
	// Replacing the container with an equal one would wake every bound view for nothing.
	if (InTags == Tags)
	{
		return;
	}
	Tags = InTags;
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Tags);
}

bool UGameplayTagContainerViewModel::HasTagExact(const FGameplayTag& Tag) const
{
	return Tag.IsValid() && Tags.HasTagExact(Tag);
}

bool UGameplayTagContainerViewModel::HasAllExact(const FGameplayTagContainer& InTags) const
{
	// Nothing asked for counts as satisfied, even when no tags are held, so this test has to come
	// before the one on Tags.
	if (InTags.IsEmpty())
	{
		return true;
	}
	if (Tags.IsEmpty())
	{
		return false;
	}
	for (const FGameplayTag& Tag : InTags.GetGameplayTagArray())
	{
		if (!Tags.HasTagExact(Tag))
		{
			return false;
		}
	}
	return true;
}

bool UGameplayTagContainerViewModel::HasTag(const FGameplayTag& Tag) const
{
	// A held child also matches its parent: with A.B held, HasTag(A) is true while HasTagExact(A)
	// is false.
	return Tag.IsValid() && Tags.HasTag(Tag);
}
