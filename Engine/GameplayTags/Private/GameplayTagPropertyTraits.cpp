/*
 * Converts gameplay tags and tag containers to and from their config text. A container's import
 * splits the text and passes each element to the single-tag import. A false result means malformed
 * text, while a well-formed name that is not registered is logged and read as no tag.
 */
#include "GameplayTagContainer.h"

using UE::CoreUObject::Private::SplitStructText;
using UE::CoreUObject::Private::UnquoteText;

bool TPropertyTypeTraits<FGameplayTag>::ImportText(const FString& Text, FGameplayTag& Value)
{
	const FString Trimmed = Text.TrimStartAndEnd();
	FString NameText;
	// Accepts the struct form (TagName="A.B") as well as a bare or quoted name.
	if (Trimmed.StartsWith("("))
	{
		TArray<FString> Items;
		if (!SplitStructText(Trimmed, Items))
		{
			return false;
		}
		for (const FString& Item : Items)
		{
			FString Key;
			FString Field;
			if (!Item.Split("=", &Key, &Field) || !(Key.TrimStartAndEnd() == "TagName"))
			{
				return false;
			}
			NameText = UnquoteText(Field);
		}
	}
	else
	{
		NameText = UnquoteText(Trimmed);
	}
	// No name and "None" are both proper ways to write an empty tag, so this counts as success.
	if (NameText.IsEmpty() || NameText == "None")
	{
		Value = FGameplayTag();
		return true;
	}
	// Asks without the manager's own error, because the warning below can also show the config
	// text.
	const FGameplayTag Tag = FGameplayTag::RequestGameplayTag(FName(NameText), false);
	if (!Tag.IsValid())
	{
		UE_LOG(LogGameplayTags, Warning, "Unknown gameplay tag %s in config text %s: read as no tag", *NameText, *Trimmed);
	}
	Value = Tag;
	return true;
}

FString TPropertyTypeTraits<FGameplayTag>::ExportText(const FGameplayTag& Value)
{
	return FString::Printf("(TagName=\"%s\")", Value.IsValid() ? Value.GetTagName().GetPlainNameString() : "");
}

bool TPropertyTypeTraits<FGameplayTagContainer>::ImportText(const FString& Text, FGameplayTagContainer& Value)
{
	const FString Trimmed = Text.TrimStartAndEnd();
	if (Trimmed.IsEmpty())
	{
		Value.Reset();
		return true;
	}
	TArray<FString> Items;
	if (!SplitStructText(Trimmed, Items))
	{
		return false;
	}
	// Filled apart from Value, so a failure halfway through leaves the caller's container as it
	// was.
	FGameplayTagContainer Parsed;
	for (const FString& Item : Items)
	{
		FString Key;
		FString Field;
		if (!Item.Split("=", &Key, &Field))
		{
			return false;
		}
		Key.TrimStartAndEndInline();
		Field.TrimStartAndEndInline();
		if (Key == "ParentTags")
		{
			// Derived from the explicit tags; what the text says is not trusted.
			continue;
		}
		if (!(Key == "GameplayTags"))
		{
			return false;
		}
		if (Field.IsEmpty())
		{
			continue;
		}
		TArray<FString> TagItems;
		if (!SplitStructText(Field, TagItems))
		{
			return false;
		}
		for (const FString& TagItem : TagItems)
		{
			FGameplayTag Tag;
			if (!TPropertyTypeTraits<FGameplayTag>::ImportText(TagItem, Tag))
			{
				return false;
			}
			// An unknown name arrives here as an invalid tag, which AddTag ignores, so it costs
			// only that one entry.
			Parsed.AddTag(Tag);
		}
	}
	Value = std::move(Parsed);
	return true;
}
