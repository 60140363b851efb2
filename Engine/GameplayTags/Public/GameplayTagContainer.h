#pragma once

#include "CoreMinimal.h"
#include "UObject/PropertyTypes.h"

DECLARE_LOG_CATEGORY_EXTERN(LogGameplayTags, Log, All);

class FGameplayTagContainer;
class UGameplayTagsManager;

// A hierarchical name such as "Online.Error.Timeout". A tag is valid once it is registered with
// the current process's tag manager (natively or from configuration); every dotted prefix of a
// registered tag ("Online.Error", "Online") is registered with it. Tags compare like names:
// without regard to letter case.
struct FGameplayTag
{
	FGameplayTag() = default;

	// The registered tag of that name. An unknown name gives an invalid tag, with an Error line
	// when bErrorIfNotFound is set; None gives an invalid tag quietly.
	static FGameplayTag RequestGameplayTag(const FName& TagName, bool bErrorIfNotFound = true);

	static const FGameplayTag EmptyTag;

	bool IsValid() const { return !TagName.IsNone(); }
	const FName& GetTagName() const { return TagName; }
	FString ToString() const { return TagName.ToString(); }

	// True when this tag is Other or a child of Other ("A.B.C" matches "A.B" and "A"); false when
	// either tag is invalid.
	bool MatchesTag(const FGameplayTag& Other) const;
	// True when both are the same valid tag.
	bool MatchesTagExact(const FGameplayTag& Other) const { return IsValid() && TagName == Other.TagName; }
	// True when this tag matches (MatchesTag) any explicit tag of the container.
	bool MatchesAny(const FGameplayTagContainer& Container) const;
	// True when this tag is one of the container's explicit tags.
	bool MatchesAnyExact(const FGameplayTagContainer& Container) const;
	// "A.B" for "A.B.C"; an invalid tag for a root tag or an invalid tag.
	FGameplayTag RequestDirectParent() const;

	friend bool operator==(const FGameplayTag& A, const FGameplayTag& B) { return A.TagName == B.TagName; }
	friend bool operator<(const FGameplayTag& A, const FGameplayTag& B) { return A.TagName.LexicalLess(B.TagName); }
	friend uint32 GetTypeHash(const FGameplayTag& Tag) { return GetTypeHash(Tag.TagName); }

private:
	friend class UGameplayTagsManager;
	friend class FNativeGameplayTag;
	friend class FGameplayTagContainer;
	explicit FGameplayTag(const FName& InTagName) : TagName(InTagName) {}

	FName TagName;
};

inline const FGameplayTag FGameplayTag::EmptyTag{};

// A set of tags: the explicit tags in the order they were added (each once), plus the parent
// tags of every explicit tag, so that HasTag answers for a parent without walking the hierarchy.
// Containers hold a handful of tags; the queries scan them.
class FGameplayTagContainer
{
public:
	using const_iterator = TArray<FGameplayTag>::const_iterator;

	FGameplayTagContainer() = default;
	explicit FGameplayTagContainer(const FGameplayTag& Tag) { AddTag(Tag); }

	static FGameplayTagContainer CreateFromArray(const TArray<FGameplayTag>& Tags);
	static const FGameplayTagContainer EmptyContainer;

	// Adds a valid tag that is not yet explicit, with its parents; an invalid tag adds nothing.
	void AddTag(const FGameplayTag& Tag);
	// Same result as AddTag; kept for callers written against the engine's spelling.
	void AddTagFast(const FGameplayTag& Tag) { AddTag(Tag); }
	// Removes an explicit tag; false when it was not explicit. The parent tags are recomputed
	// unless bDeferParentTags is set, in which case the caller calls FillParentTags itself.
	bool RemoveTag(const FGameplayTag& Tag, bool bDeferParentTags = false);
	// Removes every explicit tag of Tags, then recomputes the parents once.
	void RemoveTags(const FGameplayTagContainer& Tags);
	// Adds every explicit tag of Other that this container does not have, keeping Other's order.
	void AppendTags(const FGameplayTagContainer& Other);
	void Reset(int32 Slack = 0);
	// Rebuilds the parent tags from the explicit tags.
	void FillParentTags();

	// Explicit tag or the parent of one; false for an invalid tag.
	bool HasTag(const FGameplayTag& Tag) const;
	// Explicit tag only; false for an invalid tag.
	bool HasTagExact(const FGameplayTag& Tag) const;
	// Any explicit tag of Other is here (HasTag); false when Other is empty.
	bool HasAny(const FGameplayTagContainer& Other) const;
	bool HasAnyExact(const FGameplayTagContainer& Other) const;
	// Every explicit tag of Other is here (HasTag); true when Other is empty.
	bool HasAll(const FGameplayTagContainer& Other) const;
	bool HasAllExact(const FGameplayTagContainer& Other) const;

	int32 Num() const { return GameplayTags.Num(); }
	bool IsEmpty() const { return GameplayTags.IsEmpty(); }
	bool IsValid() const { return !GameplayTags.IsEmpty(); }
	bool IsValidIndex(int32 Index) const { return GameplayTags.IsValidIndex(Index); }
	// An invalid tag for an index out of range.
	FGameplayTag GetByIndex(int32 Index) const { return IsValidIndex(Index) ? GameplayTags[Index] : FGameplayTag(); }
	// The first (last) explicit tag; an invalid tag when empty.
	FGameplayTag First() const { return IsEmpty() ? FGameplayTag() : GameplayTags[0]; }
	FGameplayTag Last() const { return IsEmpty() ? FGameplayTag() : GameplayTags.Last(); }

	const TArray<FGameplayTag>& GetGameplayTagArray() const { return GameplayTags; }
	// The parents of the explicit tags, nearest first per tag, each once.
	const TArray<FGameplayTag>& GetParentTagArray() const { return ParentTags; }
	// A container whose explicit tags are this one's explicit tags followed by their parents.
	FGameplayTagContainer GetGameplayTagParents() const;

	// Iteration visits the explicit tags.
	const_iterator begin() const { return GameplayTags.begin(); }
	const_iterator end() const { return GameplayTags.end(); }

	// The config text form, "(GameplayTags=((TagName="A"),(TagName="B")))".
	FString ToString() const;
	// "A, B".
	FString ToStringSimple() const;

	// Same explicit tags, in any order.
	friend bool operator==(const FGameplayTagContainer& A, const FGameplayTagContainer& B)
	{
		return A.Num() == B.Num() && A.HasAllExact(B);
	}

private:
	void AddParentsForTag(const FGameplayTag& Tag);

	TArray<FGameplayTag> GameplayTags;
	TArray<FGameplayTag> ParentTags;
};

inline const FGameplayTagContainer FGameplayTagContainer::EmptyContainer{};

// Config text: a tag reads from "(TagName="A.B")", "A.B" or "\"A.B\""; empty text and None read
// as no tag. A name that is not registered reads as no tag with a Warning line, so one stale
// tag does not fail the whole object.
template <>
struct TPropertyTypeTraits<FGameplayTag>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "FGameplayTag"; }
	static bool ImportText(const FString& Text, FGameplayTag& Value);
	static FString ExportText(const FGameplayTag& Value);
};

// Config text: "(GameplayTags=((TagName="A"),(TagName="B")))"; unregistered tags are skipped
// with a Warning line each.
template <>
struct TPropertyTypeTraits<FGameplayTagContainer>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "FGameplayTagContainer"; }
	static bool ImportText(const FString& Text, FGameplayTagContainer& Value);
	static FString ExportText(const FGameplayTagContainer& Value) { return Value.ToString(); }
};
