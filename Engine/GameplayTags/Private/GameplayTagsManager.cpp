/*
 * Holds the gameplay tags known to one process, merged from config entries and native
 * registrations. Native tags sit in a tree shared between managers, and LocalNodes holds only the
 * nodes that are new or different here, so lookups try LocalNodes first. Construction and
 * ReloadConfigTags read ConfigRecords and then Rebuild both layers. Lookups call SyncNativeTags
 * beforehand to pick up later registrations, which means that const queries can change the stored
 * nodes.
 */
#include "GameplayTagsManager.h"

#include "Misc/ConfigCacheIni.h"
#include "NativeGameplayTagRegistry.h"

using namespace UE::GameplayTags::Private;

namespace
{
	const FString ConfigSectionName("/Script/GameplayTags.GameplayTagsSettings");
	const FString ConfigTagListKey("GameplayTagList");

	// The cast to unsigned matters: where char is signed, bytes above 127 would be negative and
	// count as whitespace.
	bool IsForbiddenCharacter(char C)
	{
		// Whitespace and what the config text form uses for its own structure.
		return static_cast<unsigned char>(C) <= ' ' || C == '"' || C == '\'' || C == ',' || C == '(' || C == ')' || C == '=' || C == 127;
	}
}

namespace UE::GameplayTags::Private
{
	// Returns true for a usable name and then leaves both outputs alone. Otherwise it reports the
	// first problem and offers a repaired name: "A. .B," is reported for its whitespace and
	// repaired to "A.B". Either output pointer may be null.
	bool CheckTagText(const FString& TagText, FText* OutError, FString* OutFixedString)
	{
		FString Problem;
		FString Cleaned;
		for (const char C : TagText)
		{
			if (IsForbiddenCharacter(C))
			{
				if (Problem.IsEmpty())
				{
					Problem = static_cast<unsigned char>(C) <= ' ' ? FString("it contains whitespace") : FString::Printf("it contains the character '%c'", C);
				}
				continue;
			}
			Cleaned.AppendChar(C);
		}
		TArray<FString> Parts;
		// The false keeps empty parts, without which a leading, trailing or doubled dot would go
		// unnoticed.
		Cleaned.ParseIntoArray(Parts, ".", false);
		const bool bHasEmptyPart = Parts.ContainsByPredicate([](const FString& Part) { return Part.IsEmpty(); });
		if (TagText.IsEmpty())
		{
			Problem = "it is empty";
		}
		else if (Problem.IsEmpty() && bHasEmptyPart)
		{
			Problem = "it has an empty part (a leading, trailing or doubled '.')";
		}
		if (Problem.IsEmpty())
		{
			return true;
		}
		if (OutError)
		{
			*OutError = FText::FromString(FString::Printf("\"%s\" is not a valid gameplay tag: %s", *TagText, *Problem));
		}
		if (OutFixedString)
		{
			// If nothing usable is left, as with "..", the repaired name is empty.
			Parts.RemoveAll([](const FString& Part) { return Part.IsEmpty(); });
			*OutFixedString = FString::Join(Parts, ".");
		}
		return false;
	}
}

UGameplayTagsManager& UGameplayTagsManager::Get()
{
	return FProcessContext::Current().Get<UGameplayTagsManager>();
}

UGameplayTagsManager::UGameplayTagsManager()
{
	// Must come first, since Rebuild replays the records read here.
	ReadConfigRecords();
	Rebuild();
}

// A picture of the registry at one moment. Generation and NumRegistrations record which state it
// was built from, so that a later caller can tell whether it is still current.
struct UGameplayTagsManager::FNativeTree
{
	TMap<FName, TSharedPtr<FGameplayTagNode>> Nodes;
	uint64 Generation = 0;
	int32 NumRegistrations = 0;
};

TSharedPtr<const UGameplayTagsManager::FNativeTree> UGameplayTagsManager::GetNativeTree()
{
	// Never destroyed, like the registry: managers of processes still running may hold it.
	static TSharedPtr<const FNativeTree>* Shared = new TSharedPtr<const FNativeTree>();
	const FNativeTagRegistry& Registry = FNativeTagRegistry::Get();
	// Both values are needed: AddNativeGameplayTag appends a registration without touching
	// Generation, so the count is what reveals it.
	if (*Shared && (*Shared)->Generation == Registry.Generation && (*Shared)->NumRegistrations == Registry.Registrations.Num())
	{
		return *Shared;
	}
	// A fresh tree is built and the old one left as it is, because other managers may still be
	// reading through it.
	TSharedPtr<FNativeTree> Tree = MakeShared<FNativeTree>();
	Tree->Generation = Registry.Generation;
	Tree->NumRegistrations = Registry.Registrations.Num();
	for (const FNativeTagRegistration& Registration : Registry.Registrations)
	{
		ApplyRecord(FindOrAddTreeNode(Tree->Nodes, Registration.TagName.ToString()), FTagRecord{Registration.TagName, Registration.DevComment, Registration.PluginName, Registration.ModuleName, true});
	}
	*Shared = std::move(Tree);
	return *Shared;
}

FGameplayTag UGameplayTagsManager::RequestGameplayTag(const FName& TagName, bool bErrorIfNotFound) const
{
	if (TagName.IsNone())
	{
		return FGameplayTag();
	}
	// FindNode does not sync by itself, so a tag registered since the last query would be missed
	// without this.
	SyncNativeTags();
	if (const FGameplayTagNode* Found = FindNode(TagName))
	{
		return Found->Tag;
	}
	if (bErrorIfNotFound)
	{
		UE_LOG(LogGameplayTags, Error, "Requested gameplay tag %s was not found: it is neither configured nor declared natively", TagName.GetPlainNameString());
	}
	return FGameplayTag();
}

FGameplayTagContainer UGameplayTagsManager::RequestGameplayTagParents(const FGameplayTag& Tag) const
{
	FGameplayTagContainer Result;
	// Only a known tag is added; AddTag then fills in the parents. An unknown tag gives an empty
	// container.
	if (FindParentTags(Tag))
	{
		Result.AddTag(Tag);
	}
	return Result;
}

FGameplayTag UGameplayTagsManager::RequestGameplayTagDirectParent(const FGameplayTag& Tag) const
{
	const TArray<FGameplayTag>* Parents = FindParentTags(Tag);
	// Parents are stored nearest first, so for "A.B.C" the first entry is "A.B". A tag without a
	// dot has none and gives an invalid tag.
	return Parents && !Parents->IsEmpty() ? (*Parents)[0] : FGameplayTag();
}

void UGameplayTagsManager::RequestAllGameplayTags(FGameplayTagContainer& OutTags, bool bOnlyIncludeExplicitTags) const
{
	SyncNativeTags();
	OutTags.Reset();
	const auto AddNode = [&](const FGameplayTagNode& Node)
	{
		if (!bOnlyIncludeExplicitTags || Node.IsExplicitTag())
		{
			OutTags.AddTag(Node.Tag);
		}
	};
	// The shared nodes first, in their order, each as this process has it; then this process's own.
	for (const auto& Entry : NativeTree->Nodes)
	{
		// A local copy stands in for the shared node, so the explicit flag is judged as this
		// process sees it.
		const TSharedPtr<FGameplayTagNode>* Local = LocalNodes.IsEmpty() ? nullptr : LocalNodes.Find(Entry.Key);
		AddNode(Local ? **Local : *Entry.Value);
	}
	for (const auto& Entry : LocalNodes)
	{
		if (!NativeTree->Nodes.Contains(Entry.Key))
		{
			AddNode(*Entry.Value);
		}
	}
}

int32 UGameplayTagsManager::GetNumTags() const
{
	SyncNativeTags();
	// Local copies of shared nodes are left out, since their names are already counted in the
	// shared tree.
	return NativeTree->Nodes.Num() + NumLocalOnlyNodes;
}

TSharedPtr<const FGameplayTagNode> UGameplayTagsManager::FindTagNode(const FName& TagName) const
{
	if (TagName.IsNone())
	{
		return nullptr;
	}
	SyncNativeTags();
	const TSharedPtr<FGameplayTagNode>* Found = FindNodePtr(TagName);
	return Found ? TSharedPtr<const FGameplayTagNode>(*Found) : nullptr;
}

// The result points into a node that a later Rebuild may free, so use it at once and do not store
// it. Null means an invalid or unknown tag, while a known root tag gives an empty array.
const TArray<FGameplayTag>* UGameplayTagsManager::FindParentTags(const FGameplayTag& Tag) const
{
	if (!Tag.IsValid())
	{
		return nullptr;
	}
	SyncNativeTags();
	const FGameplayTagNode* Found = FindNode(Tag.GetTagName());
	return Found ? &Found->ParentTags : nullptr;
}

bool UGameplayTagsManager::IsValidGameplayTagString(const FString& TagString, FText* OutError, FString* OutFixedString) const
{
	return CheckTagText(TagString, OutError, OutFixedString);
}

FGameplayTag UGameplayTagsManager::AddNativeGameplayTag(const FName& TagName, const FString& TagDevComment)
{
	FText Error;
	if (!CheckTagText(TagName.ToString(), &Error, nullptr))
	{
		UE_LOG(LogGameplayTags, Error, "AddNativeGameplayTag: %s", *Error.ToString());
		return FGameplayTag();
	}
	FNativeTagRegistry& Registry = FNativeTagRegistry::Get();
	// Repeated calls with one name add a single registration, so the comment from the first call
	// is the one kept.
	if (!Registry.NamesAddedAtRunTime.Contains(TagName))
	{
		Registry.NamesAddedAtRunTime.Add(TagName);
		Registry.Registrations.Add(FNativeTagRegistration{TagName, TagDevComment, NAME_None, NAME_None, nullptr});
	}
	// The request syncs first, which applies the registration just added. Other managers pick it
	// up at their own next sync.
	return RequestGameplayTag(TagName, false);
}

void UGameplayTagsManager::ReloadConfigTags()
{
	ReadConfigRecords();
	Rebuild();
}

void UGameplayTagsManager::SyncNativeTags() const
{
	const FNativeTagRegistry& Registry = FNativeTagRegistry::Get();
	// A new generation means that the records already applied may no longer match the registry, so
	// counting on from NativeRecordsApplied would not do.
	if (Registry.Generation != NativeGenerationApplied)
	{
		Rebuild();
		return;
	}
	// Applies only what was appended: with 10 applied and 12 registered, entries 10 and 11 go into
	// LocalNodes and the shared tree is left unchanged.
	while (NativeRecordsApplied < Registry.Registrations.Num())
	{
		const FNativeTagRegistration& Registration = Registry.Registrations[NativeRecordsApplied++];
		AddRecord(FTagRecord{Registration.TagName, Registration.DevComment, Registration.PluginName, Registration.ModuleName, true});
	}
}

void UGameplayTagsManager::Rebuild() const
{
	// The shared tree must be in place before the config records are replayed, because AddRecord
	// copies nodes from it and looks up parents in it.
	NativeTree = GetNativeTree();
	LocalNodes.Reset();
	NumLocalOnlyNodes = 0;
	// Taken from the tree and not from the registry, so the counters state exactly what the tree
	// contains.
	NativeGenerationApplied = NativeTree->Generation;
	NativeRecordsApplied = NativeTree->NumRegistrations;
	for (const FTagRecord& Record : ConfigRecords)
	{
		AddRecord(Record);
	}
}

// Merges one record into a node. The first non-empty comment wins, and the first native record
// supplies the plugin and module names. A tag that is both native and configured ends up with both
// flags set.
void UGameplayTagsManager::ApplyRecord(FGameplayTagNode& Node, const FTagRecord& Record)
{
	if (Node.DevComment.IsEmpty())
	{
		Node.DevComment = Record.DevComment;
	}
	if (Record.bNative)
	{
		if (!Node.bIsNative)
		{
			Node.NativePluginName = Record.PluginName;
			Node.NativeModuleName = Record.ModuleName;
		}
		Node.bIsNative = true;
	}
	else
	{
		Node.bIsConfig = true;
	}
}

void UGameplayTagsManager::AddRecord(const FTagRecord& Record) const
{
	ApplyRecord(FindOrAddLocalNode(Record.TagName.ToString()), Record);
}

// Local nodes come first because a copy there replaces the shared node of the same name. Callers
// must have synced already.
const TSharedPtr<FGameplayTagNode>* UGameplayTagsManager::FindNodePtr(const FName& TagName) const
{
	if (!LocalNodes.IsEmpty())
	{
		if (const TSharedPtr<FGameplayTagNode>* Local = LocalNodes.Find(TagName))
		{
			return Local;
		}
	}
	return NativeTree->Nodes.Find(TagName);
}

const FGameplayTagNode* UGameplayTagsManager::FindNode(const FName& TagName) const
{
	const TSharedPtr<FGameplayTagNode>* Found = FindNodePtr(TagName);
	return Found ? Found->Get() : nullptr;
}

// Builds a node but sets neither the native nor the config flag; ApplyRecord does that for tags
// that were named outright. Dot is read only when there is a parent, and must then be the position
// of the last dot in TagText.
TSharedPtr<FGameplayTagNode> UGameplayTagsManager::MakeNode(const FName& TagName, const FString& TagText, int32 Dot, const FGameplayTagNode* Parent)
{
	TSharedPtr<FGameplayTagNode> Node = MakeShared<FGameplayTagNode>();
	if (Parent)
	{
		// The direct parent followed by its own parents keeps the nearest first: for "A.B.C",
		// parent "A.B" with its list of "A" gives "A.B", "A".
		Node->ParentTags.Reserve(Parent->ParentTags.Num() + 1);
		Node->ParentTags.Add(Parent->Tag);
		Node->ParentTags.Append(Parent->ParentTags);
		Node->SimpleTagName = FName(TagText.RightChop(Dot + 1));
	}
	else
	{
		Node->SimpleTagName = TagName;
	}
	Node->Tag = FGameplayTag(TagName);
	return Node;
}

FGameplayTagNode& UGameplayTagsManager::FindOrAddTreeNode(TMap<FName, TSharedPtr<FGameplayTagNode>>& TreeNodes, const FString& TagText)
{
	const FName TagName(TagText);
	if (const TSharedPtr<FGameplayTagNode>* Found = TreeNodes.Find(TagName))
	{
		return **Found;
	}
	// Parents first, so that every tag comes after its parents in registration order.
	int32 Dot = INDEX_NONE;
	// Recurses until a text has no dot. The parent pointer stays good while the map grows, because
	// the nodes are separate heap objects held by shared pointers.
	const FGameplayTagNode* Parent = TagText.FindLastChar('.', Dot) ? &FindOrAddTreeNode(TreeNodes, TagText.Left(Dot)) : nullptr;
	TSharedPtr<FGameplayTagNode> Node = MakeNode(TagName, TagText, Dot, Parent);
	FGameplayTagNode& Result = *Node;
	TreeNodes.Add(TagName, std::move(Node));
	return Result;
}

// Returns a node this process may change: its existing local one, a copy of the shared one, or a
// new one.
FGameplayTagNode& UGameplayTagsManager::FindOrAddLocalNode(const FString& TagText) const
{
	const FName TagName(TagText);
	if (const TSharedPtr<FGameplayTagNode>* Local = LocalNodes.Find(TagName))
	{
		return **Local;
	}
	if (const TSharedPtr<FGameplayTagNode>* Shared = NativeTree->Nodes.Find(TagName))
	{
		// About to change: this process gets its own copy, in the shared node's place.
		TSharedPtr<FGameplayTagNode> Copy = MakeShared<FGameplayTagNode>(**Shared);
		FGameplayTagNode& Result = *Copy;
		// NumLocalOnlyNodes is not raised here, since the shared tree already has this name.
		LocalNodes.Add(TagName, std::move(Copy));
		return Result;
	}
	const FGameplayTagNode* Parent = nullptr;
	int32 Dot = INDEX_NONE;
	if (TagText.FindLastChar('.', Dot))
	{
		// A parent is only read: a shared one stays shared.
		const FString ParentText = TagText.Left(Dot);
		// Looks in both layers, so the recursion below runs only for a parent that neither of them
		// has.
		Parent = FindNode(FName(ParentText));
		if (!Parent)
		{
			Parent = &FindOrAddLocalNode(ParentText);
		}
	}
	TSharedPtr<FGameplayTagNode> Node = MakeNode(TagName, TagText, Dot, Parent);
	FGameplayTagNode& Result = *Node;
	LocalNodes.Add(TagName, std::move(Node));
	// Missing parents made by the recursion have already been counted by their own calls.
	++NumLocalOnlyNodes;
	return Result;
}

// Replaces ConfigRecords with the entries that parse and have a usable name; each bad entry is
// logged and skipped without affecting the others. The records are kept so that Rebuild can replay
// them without reading the config again.
void UGameplayTagsManager::ReadConfigRecords()
{
	ConfigRecords.Reset();
	TArray<FString> Values;
	GConfig->GetArray(ConfigSectionName, ConfigTagListKey, Values, GEngineIni);
	for (const FString& Value : Values)
	{
		TArray<FString> Items;
		FString TagText;
		FString DevComment;
		// Kept apart from TagText so that an entry with an empty Tag is reported as empty, and not
		// as lacking the key.
		bool bHasTag = false;
		if (UE::CoreUObject::Private::SplitStructText(Value, Items))
		{
			for (const FString& Item : Items)
			{
				FString Key;
				FString Field;
				// An item without '=' is passed over, as are unknown keys, and the rest of the
				// entry still counts.
				if (!Item.Split("=", &Key, &Field))
				{
					continue;
				}
				Key.TrimStartAndEndInline();
				if (Key == "Tag")
				{
					TagText = UE::CoreUObject::Private::UnquoteText(Field);
					bHasTag = true;
				}
				else if (Key == "DevComment")
				{
					DevComment = UE::CoreUObject::Private::UnquoteText(Field);
				}
			}
		}
		// Text that could not be split ends up here as well, because the flag was never set.
		if (!bHasTag)
		{
			UE_LOG(LogGameplayTags, Warning, "Skipped configured gameplay tag entry %s: expected (Tag=\"A.B\",DevComment=\"...\")", *Value);
			continue;
		}
		FText Error;
		if (!CheckTagText(TagText, &Error, nullptr))
		{
			UE_LOG(LogGameplayTags, Warning, "Skipped configured gameplay tag entry %s: %s", *Value, *Error.ToString());
			continue;
		}
		// The final false marks the record as coming from config, so ApplyRecord sets bIsConfig
		// and ignores the two empty names.
		ConfigRecords.Add(FTagRecord{FName(TagText), DevComment, NAME_None, NAME_None, false});
	}
}
