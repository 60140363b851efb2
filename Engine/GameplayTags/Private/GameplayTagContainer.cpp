/*
 * Keeps a list of explicit gameplay tags together with the parents they imply, so that
 * hierarchical queries become plain lookups. ParentTags is derived from GameplayTags: adding a tag
 * extends it, while removal rebuilds it, because several tags may share a parent. The exact
 * queries look at the explicit tags alone and the others at both lists.
 */
#include "GameplayTagContainer.h"

#include "GameplayTagsManager.h"

FGameplayTagContainer FGameplayTagContainer::CreateFromArray(const TArray<FGameplayTag>& Tags)
{
	FGameplayTagContainer Result;
	for (const FGameplayTag& Tag : Tags)
	{
		Result.AddTag(Tag);
	}
	return Result;
}

void FGameplayTagContainer::AddTag(const FGameplayTag& Tag)
{
	if (!Tag.IsValid() || GameplayTags.Contains(Tag))
	{
		return;
	}
	GameplayTags.Add(Tag);
	AddParentsForTag(Tag);
}

// Returns whether the tag was there. With bDeferParentTags the parents stay stale, so the caller
// must run FillParentTags before relying on HasTag.
bool FGameplayTagContainer::RemoveTag(const FGameplayTag& Tag, bool bDeferParentTags)
{
	if (GameplayTags.RemoveSingle(Tag) == 0)
	{
		return false;
	}
	if (!bDeferParentTags)
	{
		FillParentTags();
	}
	return true;
}

void FGameplayTagContainer::RemoveTags(const FGameplayTagContainer& Tags)
{
	// Removing a container from itself would shrink the array while the loop below walks it.
	if (&Tags == this)
	{
		Reset();
		return;
	}
	int32 Removed = 0;
	for (const FGameplayTag& Tag : Tags)
	{
		Removed += GameplayTags.RemoveSingle(Tag);
	}
	// One rebuild after the loop serves all the removals, and none is needed if nothing was
	// removed.
	if (Removed > 0)
	{
		FillParentTags();
	}
}

void FGameplayTagContainer::AppendTags(const FGameplayTagContainer& Other)
{
	if (&Other == this)
	{
		return;
	}
	for (const FGameplayTag& Tag : Other)
	{
		AddTag(Tag);
	}
}

void FGameplayTagContainer::Reset(int32 Slack)
{
	GameplayTags.Reset(Slack);
	ParentTags.Reset(Slack);
}

void FGameplayTagContainer::FillParentTags()
{
	ParentTags.Reset();
	for (const FGameplayTag& Tag : GameplayTags)
	{
		AddParentsForTag(Tag);
	}
}

void FGameplayTagContainer::AddParentsForTag(const FGameplayTag& Tag)
{
	if (const TArray<FGameplayTag>* Parents = UGameplayTagsManager::Get().FindParentTags(Tag))
	{
		for (const FGameplayTag& Parent : *Parents)
		{
			ParentTags.AddUnique(Parent);
		}
		return;
	}
	// A tag this process does not know (it came from another one): its parents are its prefixes.
	FString Text = Tag.ToString();
	int32 Dot = INDEX_NONE;
	// Cuts one part at a time from the end, nearest parent first: "A.B.C" adds "A.B" and then "A".
	while (Text.FindLastChar('.', Dot))
	{
		Text = Text.Left(Dot);
		ParentTags.AddUnique(FGameplayTag(FName(Text)));
	}
}

bool FGameplayTagContainer::HasTag(const FGameplayTag& Tag) const
{
	// A container holding "A.B" has "A" through its parents, but one holding only "A" does not
	// have "A.B".
	return Tag.IsValid() && (GameplayTags.Contains(Tag) || ParentTags.Contains(Tag));
}

bool FGameplayTagContainer::HasTagExact(const FGameplayTag& Tag) const
{
	return Tag.IsValid() && GameplayTags.Contains(Tag);
}

bool FGameplayTagContainer::HasAny(const FGameplayTagContainer& Other) const
{
	for (const FGameplayTag& Tag : Other)
	{
		if (HasTag(Tag))
		{
			return true;
		}
	}
	return false;
}

bool FGameplayTagContainer::HasAnyExact(const FGameplayTagContainer& Other) const
{
	for (const FGameplayTag& Tag : Other)
	{
		if (HasTagExact(Tag))
		{
			return true;
		}
	}
	return false;
}

// An empty Other gives true here, whereas HasAny gives false for it.
bool FGameplayTagContainer::HasAll(const FGameplayTagContainer& Other) const
{
	for (const FGameplayTag& Tag : Other)
	{
		if (!HasTag(Tag))
		{
			return false;
		}
	}
	return true;
}

bool FGameplayTagContainer::HasAllExact(const FGameplayTagContainer& Other) const
{
	for (const FGameplayTag& Tag : Other)
	{
		if (!HasTagExact(Tag))
		{
			return false;
		}
	}
	return true;
}

// Turns the implied parents into explicit tags: a container with "A.B" gives one whose explicit
// tags are "A.B" and "A".
FGameplayTagContainer FGameplayTagContainer::GetGameplayTagParents() const
{
	FGameplayTagContainer Result;
	Result.GameplayTags = GameplayTags;
	for (const FGameplayTag& Parent : ParentTags)
	{
		Result.GameplayTags.AddUnique(Parent);
	}
	// The parents of parents are parents already.
	Result.ParentTags = ParentTags;
	return Result;
}

// Writes only the explicit tags, as the parents can be derived again. An empty container gives
// "(GameplayTags=())".
FString FGameplayTagContainer::ToString() const
{
	FString Out("(GameplayTags=(");
	for (int32 Index = 0; Index < GameplayTags.Num(); ++Index)
	{
		if (Index > 0)
		{
			Out += ",";
		}
		Out += TPropertyTypeTraits<FGameplayTag>::ExportText(GameplayTags[Index]);
	}
	Out += "))";
	return Out;
}

FString FGameplayTagContainer::ToStringSimple() const
{
	FString Out;
	for (int32 Index = 0; Index < GameplayTags.Num(); ++Index)
	{
		if (Index > 0)
		{
			Out += ", ";
		}
		Out += GameplayTags[Index].ToString();
	}
	return Out;
}
