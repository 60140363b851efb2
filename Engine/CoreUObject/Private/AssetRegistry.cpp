/*
 * Maps object paths to live objects and loads missing ones from text files. LoadAsset looks in
 * Assets first, then turns the path's mount point into a content directory and lets LoadFromFile
 * create the object and import its properties line by line. Assets and PathsByObject mirror each
 * other and must change together, with Forget as the removal step for a single path.
 * ContentDirectories must have an entry for the mount point before a file can be found.
 */
#include "UObject/AssetRegistry.h"

#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"

#include <fstream>
#include <sstream>

namespace
{
	bool ReadWholeFile(const FString& FileName, FString& OutText)
	{
		std::ifstream File(*FileName, std::ios::binary);
		if (!File)
		{
			return false;
		}
		std::ostringstream Buffer;
		Buffer << File.rdbuf();
		std::string Text = Buffer.str();
		// A UTF-8 byte order mark would otherwise stick to the first key, and the "Class" test
		// would fail.
		if (Text.size() >= 3 && Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
		{
			Text.erase(0, 3);
		}
		OutText = FString(std::move(Text));
		return !File.bad();
	}

	// "/Game" of "/Game/A/B".
	FString MountPointOf(const FString& PackageName)
	{
		// The search starts at 1 to skip the leading slash. In "/Game/A/B" it finds index 5, which
		// gives "/Game".
		const int32 Slash = PackageName.Find("/", ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
		return Slash == INDEX_NONE ? PackageName : PackageName.Left(Slash);
	}

	// Accepts a slash followed by at least one letter, digit, '_' or '-'. A second slash is
	// refused, since MountPointOf yields a single segment and a longer key would never be looked
	// up.
	bool IsMountPoint(const FString& MountPoint)
	{
		if (MountPoint.Len() < 2 || MountPoint[0] != '/')
		{
			return false;
		}
		for (int32 I = 1; I < MountPoint.Len(); ++I)
		{
			const char C = MountPoint[I];
			if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-'))
			{
				return false;
			}
		}
		return true;
	}
}

// The registry belongs to the current process context, so different contexts see different assets.
FAssetRegistry& FAssetRegistry::Get()
{
	return FProcessContext::Current().Get<FAssetRegistry>();
}

bool FAssetRegistry::RegisterAsset(const FSoftObjectPath& Path, UObject* Object)
{
	if (!Object || !Path.IsValid())
	{
		UE_LOG(LogUObject, Warning, "Cannot register asset '%s': %s", *Path.ToString(), Object ? "not a valid object path" : "no object");
		return false;
	}
	// Without this, an object being replaced would keep its entry in PathsByObject and still
	// report this path.
	Forget(Path);
	Assets.Add(Path, TObjectPtr<UObject>(Object));
	PathsByObject.Add(Object, Path);
	return true;
}

bool FAssetRegistry::UnregisterAsset(const FSoftObjectPath& Path)
{
	if (!Assets.Contains(Path))
	{
		return false;
	}
	Forget(Path);
	return true;
}

void FAssetRegistry::Forget(const FSoftObjectPath& Path)
{
	TObjectPtr<UObject>* Found = Assets.Find(Path);
	if (!Found)
	{
		return;
	}
	// An object registered under two paths has a reverse entry only for the later one. Registered
	// at A and then B, forgetting A finds B here and leaves that entry alone.
	const FSoftObjectPath* Registered = PathsByObject.Find(Found->Get());
	if (Registered && *Registered == Path)
	{
		PathsByObject.Remove(Found->Get());
	}
	// This has to come last, because Found points into Assets and is read above.
	Assets.Remove(Path);
}

bool FAssetRegistry::SetContentDirectory(const FString& Directory, const FString& MountPoint)
{
	if (!IsMountPoint(MountPoint))
	{
		UE_LOG(LogUObject, Warning, "Cannot mount content at '%s': a mount point is one segment such as /Game", *MountPoint);
		return false;
	}
	FString Dir = Directory;
	// Package paths bring their own slash, so trailing ones are cut: "Content//" becomes
	// "Content". A lone "/" is kept, as cutting it would leave the empty text that means unmount.
	while (Dir.Len() > 1 && Dir.EndsWith("/"))
	{
		Dir = Dir.LeftChop(1);
	}
	if (Dir.IsEmpty())
	{
		ContentDirectories.Remove(MountPoint);
	}
	else
	{
		ContentDirectories.Add(MountPoint, Dir);
	}
	return true;
}

FString FAssetRegistry::GetContentDirectory(const FString& MountPoint) const
{
	const FString* Found = ContentDirectories.Find(MountPoint);
	return Found ? *Found : FString();
}

// Looks only at what is registered and does not load. An object marked as garbage counts as
// missing, though its entry stays until something forgets it.
UObject* FAssetRegistry::FindAsset(const FSoftObjectPath& Path) const
{
	const TObjectPtr<UObject>* Found = Assets.Find(Path);
	return Found && IsValid(Found->Get()) ? Found->Get() : nullptr;
}

FSoftObjectPath FAssetRegistry::GetAssetPath(const UObject* Object) const
{
	const FSoftObjectPath* Found = Object ? PathsByObject.Find(Object) : nullptr;
	return Found ? *Found : FSoftObjectPath();
}

// Content directories are kept, so file-based assets can be loaded again afterwards.
void FAssetRegistry::UnloadAll()
{
	PathsByObject.Empty();
	Assets.Empty();
}

UObject* FAssetRegistry::LoadAsset(const FSoftObjectPath& Path)
{
	if (Path.IsNull())
	{
		return nullptr;
	}
	if (!Path.IsValid())
	{
		UE_LOG(LogUObject, Warning, "Failed to load '%s': not a valid object path", *Path.ToString());
		return nullptr;
	}
	if (const TObjectPtr<UObject>* Found = Assets.Find(Path))
	{
		if (IsValid(Found->Get()))
		{
			return Found->Get();
		}
		// Marked as garbage since: read it afresh if it came from a file.
		Forget(Path);
	}
	// With "/Game" mounted at "Content", package "/Game/A/B" drops its first 5 characters and
	// becomes "Content/A/B.asset".
	const FString Package = Path.GetLongPackageName();
	const FString MountPoint = MountPointOf(Package);
	const FString* Directory = ContentDirectories.Find(MountPoint);
	if (!Directory)
	{
		UE_LOG(LogUObject, Warning, "Failed to load '%s': nothing is registered there and no content directory is set for %s", *Path.ToString(), *MountPoint);
		return nullptr;
	}
	// The path's segments are name characters only, so the file stays inside the directory.
	return LoadFromFile(Path, *Directory + Package.Mid(MountPoint.Len()) + ".asset");
}

UObject* FAssetRegistry::LoadFromFile(const FSoftObjectPath& Path, const FString& FileName)
{
	// Reached when constructing the object asks for its own path again; without the check, that
	// would recurse without end.
	if (Loading.Contains(Path))
	{
		UE_LOG(LogUObject, Warning, "Failed to load '%s': it refers to itself while loading", *Path.ToString());
		return nullptr;
	}
	FString Text;
	if (!ReadWholeFile(FileName, Text))
	{
		UE_LOG(LogUObject, Warning, "Failed to load '%s': cannot read %s", *Path.ToString(), *FileName);
		return nullptr;
	}
	TArray<FString> Lines;
	// Empty lines are kept so that LineIndex + 1 matches the line number in the file, which the
	// warnings print.
	Text.ParseIntoArray(Lines, "\n", false);

	UObject* Object = nullptr;
	for (int32 LineIndex = 0; LineIndex < Lines.Num(); ++LineIndex)
	{
		const FString Line = Lines[LineIndex].TrimStartAndEnd();
		const int32 LineNumber = LineIndex + 1;
		if (Line.IsEmpty() || Line[0] == ';' || Line[0] == '#')
		{
			continue;
		}
		const bool bAppend = Line[0] == '+';
		FString Key;
		FString Value;
		// Only the first '=' splits, so a value may contain more of them. "+Tags=Red" gives key
		// "Tags" and value "Red", with the plus remembered in bAppend.
		if (!Line.Mid(bAppend ? 1 : 0).Split("=", &Key, &Value, ESearchCase::CaseSensitive))
		{
			if (!Object)
			{
				break;
			}
			UE_LOG(LogUObject, Warning, "%s(%d): expected Name=Value, got \"%s\"", *FileName, LineNumber, *Line);
			continue;
		}
		Key.TrimStartAndEndInline();
		Value.TrimStartAndEndInline();
		if (!Object)
		{
			// The first line that is neither blank nor a comment must name the class, as
			// properties need an object to go into. Breaking out leaves Object null, which is
			// reported after the loop.
			if (bAppend || !Key.Equals("Class", ESearchCase::IgnoreCase))
			{
				break;
			}
			UClass* Class = UClass::FindClass(Value);
			if (!Class)
			{
				UE_LOG(LogUObject, Warning, "Failed to load '%s': %s names unknown class %s", *Path.ToString(), *FileName, *Value);
				return nullptr;
			}
			if (!Class->CanBeInstantiated())
			{
				UE_LOG(LogUObject, Warning, "Failed to load '%s': class %s is abstract", *Path.ToString(), *Class->GetName());
				return nullptr;
			}
			// The guard covers construction only. Once the object is in Assets, a reference back
			// to this path gets the partly filled object from LoadAsset, so cycles between assets
			// can resolve.
			Loading.Add(Path);
			Object = NewObject<UObject>(GetTransientPackage(), Class, FName(Path.GetAssetName()));
			Loading.Remove(Path);
			if (!Object)
			{
				return nullptr;
			}
			// Held from here on, so a collection during PostLoad cannot take it.
			Assets.Add(Path, TObjectPtr<UObject>(Object));
			PathsByObject.Add(Object, Path);
			continue;
		}
		// A bad property line costs a warning and is skipped, and the rest of the asset still
		// loads.
		const FProperty* Property = Object->GetClass()->FindPropertyByName(FName(Key));
		if (!Property || !Property->Type)
		{
			UE_LOG(LogUObject, Warning, "%s(%d): %s has no property %s", *FileName, LineNumber, *Object->GetClass()->GetName(), *Key);
			continue;
		}
		void* Address = Property->ContainerPtrToValuePtr(Object);
		bool bImported = false;
		if (bAppend)
		{
			// bContainer is tested first, so ContainerAddText is not called on a property that
			// cannot take elements.
			bImported = Property->Type->bContainer && Property->Type->ContainerAddText(Address, Value);
		}
		else
		{
			bImported = Property->Type->ImportText(Value, Address);
		}
		if (!bImported)
		{
			UE_LOG(LogUObject, Warning, "%s(%d): invalid value \"%s\" for %s%s", *FileName, LineNumber, *Value, *Key, bAppend && !Property->Type->bContainer ? " (not an array, set or map)" : "");
		}
	}
	if (!Object)
	{
		UE_LOG(LogUObject, Warning, "Failed to load '%s': %s does not start with a Class line", *Path.ToString(), *FileName);
		return nullptr;
	}
	// Set after the import and before PostLoad, so that PostLoad sees both the flag and the
	// imported values.
	Object->SetFlags(RF_WasLoaded);
	Object->PostLoad();
	return Object;
}
