#pragma once

#include "GameplayTagContainer.h"

// What the manager knows of one registered tag.
class FGameplayTagNode
{
public:
	const FGameplayTag& GetCompleteTag() const { return Tag; }
	const FName& GetCompleteTagName() const { return Tag.GetTagName(); }
	// The last part of the name: "Timeout" for "Online.Error.Timeout".
	const FName& GetSimpleTagName() const { return SimpleTagName; }
	// Invalid for a root tag.
	FGameplayTag GetParentTag() const { return ParentTags.IsEmpty() ? FGameplayTag() : ParentTags[0]; }
	// Every parent, nearest first.
	const TArray<FGameplayTag>& GetParentTags() const { return ParentTags; }
	// The first non-empty comment any registration gave.
	const FString& GetDevComment() const { return DevComment; }

	// Registered under its own name, not only as the parent of another tag.
	bool IsExplicitTag() const { return bIsNative || bIsConfig; }
	bool IsNativeTag() const { return bIsNative; }
	// Read from the process's configured tag list.
	bool IsConfigTag() const { return bIsConfig; }
	// Plugin and module of the first native declaration; None for config tags, for tags added
	// through AddNativeGameplayTag and outside a plugin.
	const FName& GetNativePluginName() const { return NativePluginName; }
	const FName& GetNativeModuleName() const { return NativeModuleName; }

private:
	friend class UGameplayTagsManager;

	FGameplayTag Tag;
	FName SimpleTagName;
	TArray<FGameplayTag> ParentTags;
	FString DevComment;
	FName NativePluginName;
	FName NativeModuleName;
	bool bIsNative = false;
	bool bIsConfig = false;
};

// The tag dictionary of one simulated process: every native tag of the program (they are
// declared as statics, so each process sees all of them) and the tags configured for this
// process in its "Engine" configuration, section "/Script/GameplayTags.GameplayTagsSettings",
// values of "GameplayTagList" written "(Tag="A.B",DevComment="...")".
//
// A plain per-process global rather than an object, so tags resolve at any point of a process's
// life, its teardown included.
class UGameplayTagsManager
{
public:
	// The current process's manager. Created on first use; it reads the configured tags then.
	static UGameplayTagsManager& Get();

	UGameplayTagsManager();
	UGameplayTagsManager(const UGameplayTagsManager&) = delete;
	UGameplayTagsManager& operator=(const UGameplayTagsManager&) = delete;

	// See FGameplayTag::RequestGameplayTag.
	FGameplayTag RequestGameplayTag(const FName& TagName, bool bErrorIfNotFound = true) const;
	// A container holding the tag as its explicit tag and the tag's parents as parent tags; empty
	// for an invalid or unknown tag. GetGameplayTagParents() on it lists them all explicitly.
	FGameplayTagContainer RequestGameplayTagParents(const FGameplayTag& Tag) const;
	// Invalid for a root tag, an invalid tag or an unknown tag.
	FGameplayTag RequestGameplayTagDirectParent(const FGameplayTag& Tag) const;
	// Every tag of this process in registration order; with bOnlyIncludeExplicitTags only those
	// registered under their own name (not the parents they implied).
	void RequestAllGameplayTags(FGameplayTagContainer& OutTags, bool bOnlyIncludeExplicitTags) const;
	int32 GetNumTags() const;

	// Null for a tag this process does not know.
	TSharedPtr<const FGameplayTagNode> FindTagNode(const FGameplayTag& Tag) const { return FindTagNode(Tag.GetTagName()); }
	TSharedPtr<const FGameplayTagNode> FindTagNode(const FName& TagName) const;
	// The parents of a known tag, nearest first, without copying; null for an unknown tag.
	const TArray<FGameplayTag>* FindParentTags(const FGameplayTag& Tag) const;

	// Whether the text can name a tag: dot-separated parts, none empty, without whitespace,
	// quotes, commas, parentheses or '='. On false, OutError says why and OutFixedString holds
	// the nearest valid name (empty when there is none).
	bool IsValidGameplayTagString(const FString& TagString, FText* OutError = nullptr, FString* OutFixedString = nullptr) const;

	// Registers a native tag for every process of the program. An invalid name logs an Error and
	// returns an invalid tag.
	FGameplayTag AddNativeGameplayTag(const FName& TagName, const FString& TagDevComment = FString());

	// Reads the configured tag list of the current process again, replacing the configured tags
	// read before. Malformed or invalid entries are skipped with a Warning line each.
	void ReloadConfigTags();

private:
	struct FTagRecord
	{
		FName TagName;
		FString DevComment;
		FName PluginName;
		FName ModuleName;
		bool bNative = false;
	};
	// The nodes of the native registrations up to a point of the registry, in registration order.
	// Built once per state of the registry and shared, read-only, by every process's manager.
	struct FNativeTree;

	// Applies native registrations made since the last call; rebuilds when one was withdrawn.
	void SyncNativeTags() const;
	void Rebuild() const;
	void AddRecord(const FTagRecord& Record) const;
	const FGameplayTagNode* FindNode(const FName& TagName) const;
	const TSharedPtr<FGameplayTagNode>* FindNodePtr(const FName& TagName) const;
	// A node of this process's own, copied from the shared tree when only that has it.
	FGameplayTagNode& FindOrAddLocalNode(const FString& TagText) const;
	static FGameplayTagNode& FindOrAddTreeNode(TMap<FName, TSharedPtr<FGameplayTagNode>>& TreeNodes, const FString& TagText);
	static TSharedPtr<FGameplayTagNode> MakeNode(const FName& TagName, const FString& TagText, int32 Dot, const FGameplayTagNode* Parent);
	static void ApplyRecord(FGameplayTagNode& Node, const FTagRecord& Record);
	// The shared tree of the registry as it is now, built when the registry changed since.
	static TSharedPtr<const FNativeTree> GetNativeTree();
	void ReadConfigRecords();

	// The tree is a cache of the native registry and ConfigRecords, brought up to date on access:
	// the shared native tree, with this process's own nodes (configured tags, natives registered
	// since, and shared nodes a configured tag changed) in LocalNodes, which take precedence.
	mutable TSharedPtr<const FNativeTree> NativeTree;
	mutable TMap<FName, TSharedPtr<FGameplayTagNode>> LocalNodes;
	// LocalNodes that are not copies of shared nodes.
	mutable int32 NumLocalOnlyNodes = 0;
	mutable int32 NativeRecordsApplied = 0;
	mutable uint64 NativeGenerationApplied = 0;
	TArray<FTagRecord> ConfigRecords;
};
