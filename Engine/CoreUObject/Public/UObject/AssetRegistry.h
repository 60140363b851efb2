#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/SoftObjectPath.h"

class UObject;

// The assets of one process: objects registered by code under a path, and simple text assets
// loaded on demand from content directories. Every asset it hands out is held strongly until it
// is unregistered, UnloadAll runs or the process ends.
//
// Asset file format ("<ContentDirectory>/A/B.asset" for "/Game/A/B.B"), one item a line:
//   ; comment (also '#')
//   Class=/Script/Pkg.ClassName      (first item; "ClassName" alone also works)
//   PropertyName=ValueText           (any reflected property, in its text form)
//   +ContainerProperty=ElementText   (appends one element to an array, set or map property)
// The object is created with NewObject in the transient package, named after the asset, then its
// properties are read and PostLoad runs. A line that does not import is skipped with a Warning;
// the asset still loads.
class FAssetRegistry
{
public:
	// The registry of the current process.
	static FAssetRegistry& Get();

	// Makes Object the asset at Path, replacing any object there. False, with a Warning, for a
	// null object or a path that is not well formed.
	bool RegisterAsset(const FSoftObjectPath& Path, UObject* Object);
	bool UnregisterAsset(const FSoftObjectPath& Path);

	// Loads "<MountPoint>/A/B.B" from "<Directory>/A/B.asset"; an empty directory unmounts.
	// MountPoint is one segment ("/Game"); false with a Warning otherwise.
	bool SetContentDirectory(const FString& Directory, const FString& MountPoint = FString("/Game"));
	FString GetContentDirectory(const FString& MountPoint = FString("/Game")) const;

	// The valid object registered or loaded at the path; null otherwise. Never loads.
	UObject* FindAsset(const FSoftObjectPath& Path) const;
	// The object at the path, loaded from its content directory on first use. Null, with a
	// Warning, for a malformed path, a missing or unreadable file, or an unknown or abstract
	// class; the null path gives null without a line.
	UObject* LoadAsset(const FSoftObjectPath& Path);
	// The path the object was registered or loaded under; the null path when it was neither.
	FSoftObjectPath GetAssetPath(const UObject* Object) const;
	int32 Num() const { return Assets.Num(); }
	// Forgets every asset; they are freed once nothing else holds them.
	void UnloadAll();

private:
	UObject* LoadFromFile(const FSoftObjectPath& Path, const FString& FileName);
	void Forget(const FSoftObjectPath& Path);

	TMap<FSoftObjectPath, TObjectPtr<UObject>> Assets;
	TMap<const UObject*, FSoftObjectPath> PathsByObject;
	TMap<FString, FString> ContentDirectories;
	// Assets being created, to refuse a load that comes back to itself.
	TSet<FSoftObjectPath> Loading;
};
