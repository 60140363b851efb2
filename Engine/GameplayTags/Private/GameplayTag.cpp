/*
 * Answers questions about a single gameplay tag. Matching against another tag works on the names
 * alone, while requests for a tag or its parent go to the current process's manager.
 */
#include "GameplayTagContainer.h"

#include "GameplayTagsManager.h"

DEFINE_LOG_CATEGORY(LogGameplayTags);

namespace
{
	// Folds ASCII letters only; other bytes are compared as they are.
	char FoldCase(char C)
	{
		return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
	}
}

FGameplayTag FGameplayTag::RequestGameplayTag(const FName& TagName, bool bErrorIfNotFound)
{
	return UGameplayTagsManager::Get().RequestGameplayTag(TagName, bErrorIfNotFound);
}

bool FGameplayTag::MatchesTag(const FGameplayTag& Other) const
{
	if (!IsValid() || !Other.IsValid())
	{
		return false;
	}
	if (TagName == Other.TagName)
	{
		return true;
	}
	// A child's name is its parent's name, a dot and more: compare in place, without copies.
	const char* Mine = TagName.GetPlainNameString();
	const char* Theirs = Other.TagName.GetPlainNameString();
	for (; *Theirs; ++Mine, ++Theirs)
	{
		if (!*Mine || FoldCase(*Mine) != FoldCase(*Theirs))
		{
			return false;
		}
	}
	// The dot keeps matches on whole parts: "A.B.C" matches "A.B", but "A.BC" does not, since 'C'
	// follows the common text.
	return *Mine == '.';
}

bool FGameplayTag::MatchesAny(const FGameplayTagContainer& Container) const
{
	for (const FGameplayTag& Tag : Container)
	{
		if (MatchesTag(Tag))
		{
			return true;
		}
	}
	return false;
}

bool FGameplayTag::MatchesAnyExact(const FGameplayTagContainer& Container) const
{
	return Container.HasTagExact(*this);
}

FGameplayTag FGameplayTag::RequestDirectParent() const
{
	return UGameplayTagsManager::Get().RequestGameplayTagDirectParent(*this);
}
