#pragma once

#include "GameplayTagContainer.h"
#include "MVVMViewModelBase.h"

// A tag container that notifies its Tags field. Owned as a subobject by the state, every user
// backend link and every online user.
class UGameplayTagContainerViewModel : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UGameplayTagContainerViewModel, UMVVMViewModelBase)
	UE_MVVM_FIELDS(Tags)
public:
	// Adds the tag (and records its parents) unless it is already an explicit tag. An invalid
	// tag adds nothing but still notifies.
	void AddTag(const FGameplayTag& Tag);
	// Removes an explicit tag; nothing, and no notification, for an invalid or absent tag.
	void RemoveTag(const FGameplayTag& Tag);
	void SetTag(const FGameplayTag& Tag, bool bSet);
	// Replaces the tags unless the explicit tags are already the same (in any order).
	void ResetTags(const FGameplayTagContainer& InTags);

	bool HasTagExact(const FGameplayTag& Tag) const;
	// True for an empty argument; otherwise every explicit tag of it is an explicit tag here.
	bool HasAllExact(const FGameplayTagContainer& InTags) const;
	// Explicit tags and their parents count.
	bool HasTag(const FGameplayTag& Tag) const;

	const FGameplayTagContainer& GetTags() const { return Tags; }

private:
	FGameplayTagContainer Tags;
};
