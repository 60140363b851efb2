/*
 * Turns text into a checked object path and looks up the object it names. SetPath strips quotes
 * and a class wrapper, then normalizes the rest to the package.asset form and records the outcome
 * in bWellFormed. The name getters and ResolveObject depend on that flag and give an empty string
 * or null without it. ResolveObject just searches what exists, while TryLoad hands the path to the
 * registry, which may read a file.
 */
#include "UObject/SoftObjectPath.h"

#include "UObject/AssetRegistry.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	bool IsNameChar(char C)
	{
		// High bytes are UTF-8 letters; nothing here can form "..", a separator or a drive.
		return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-' || static_cast<unsigned char>(C) >= 0x80;
	}

	bool IsName(const FString& Text)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		for (const char C : Text)
		{
			if (!IsNameChar(C))
			{
				return false;
			}
		}
		return true;
	}

	// "/Root/A/B" with at least two segments of name characters.
	bool IsLongPackageName(const FString& Package)
	{
		if (Package.Len() < 2 || Package[0] != '/')
		{
			return false;
		}
		TArray<FString> Segments;
		// Empty segments are kept so that IsName rejects them: "/Game//B" and "/Game/A/" both
		// fail.
		Package.Mid(1).ParseIntoArray(Segments, "/", false);
		if (Segments.Num() < 2)
		{
			return false;
		}
		for (const FString& Segment : Segments)
		{
			if (!IsName(Segment))
			{
				return false;
			}
		}
		return true;
	}

	// The path inside the text's quotes and class wrapper; "" for None.
	FString StripPathText(const FString& Text)
	{
		FString Path = UE::CoreUObject::Private::UnquoteText(Text);
		int32 Quote = INDEX_NONE;
		// The last test makes sure the opening and closing quotes are two different characters.
		// For the example below, Quote is 5 and the length 18, so 11 characters are taken from
		// index 6.
		if (Path.FindChar('\'', Quote) && Path.EndsWith("'") && Quote < Path.Len() - 1)
		{
			// Class'/Game/A/B.B'
			Path = Path.Mid(Quote + 1, Path.Len() - Quote - 2).TrimStartAndEnd();
		}
		if (Path.Equals("None", ESearchCase::IgnoreCase))
		{
			return FString();
		}
		return Path;
	}

	// The well-formed spelling of the path, or false.
	bool NormalizePath(const FString& Path, FString& OutPath)
	{
		int32 LastSlash = INDEX_NONE;
		if (!Path.FindLastChar('/', LastSlash))
		{
			return false;
		}
		const int32 Dot = Path.Find(".", ESearchCase::CaseSensitive, ESearchDir::FromStart, LastSlash);
		if (Dot == INDEX_NONE)
		{
			if (!IsLongPackageName(Path))
			{
				return false;
			}
			// A bare package name means the asset named like its last segment: "/Game/A/B" becomes
			// "/Game/A/B.B".
			OutPath = Path + "." + Path.Mid(LastSlash + 1);
			return true;
		}
		// Dot is the first one after the last slash, so a second dot lands in the asset part and
		// fails IsName.
		if (!IsLongPackageName(Path.Left(Dot)) || !IsName(Path.Mid(Dot + 1)))
		{
			return false;
		}
		OutPath = Path;
		return true;
	}
}

FSoftObjectPath::FSoftObjectPath(const UObject* Object)
{
	if (!Object)
	{
		return;
	}
	const FSoftObjectPath Registered = FAssetRegistry::Get().GetAssetPath(Object);
	*this = Registered.IsNull() ? FSoftObjectPath(Object->GetPathName()) : Registered;
}

void FSoftObjectPath::SetPath(const FString& PathText)
{
	const FString Stripped = StripPathText(PathText);
	bWellFormed = NormalizePath(Stripped, Path);
	// NormalizePath leaves its output alone on failure, so the previous path must be overwritten
	// here.
	if (!bWellFormed)
	{
		Path = Stripped;
	}
}

bool FSoftObjectPath::TryParse(const FString& Text, FSoftObjectPath& Out)
{
	const FSoftObjectPath Parsed(Text);
	// A null path counts as a successful parse; Out is written on success only.
	if (!Parsed.IsNull() && !Parsed.IsValid())
	{
		return false;
	}
	Out = Parsed;
	return true;
}

FString FSoftObjectPath::GetLongPackageName() const
{
	FString Package;
	return bWellFormed && Path.Split(".", &Package, nullptr, ESearchCase::CaseSensitive, ESearchDir::FromEnd) ? Package : FString();
}

FString FSoftObjectPath::GetAssetName() const
{
	FString Asset;
	return bWellFormed && Path.Split(".", nullptr, &Asset, ESearchCase::CaseSensitive, ESearchDir::FromEnd) ? Asset : FString();
}

UObject* FSoftObjectPath::ResolveObject() const
{
	if (!bWellFormed)
	{
		return nullptr;
	}
	if (UObject* Asset = FAssetRegistry::Get().FindAsset(*this))
	{
		return Asset;
	}
	// An object that is not an asset but lives in a package, such as "/Engine/Transient.Foo_3".
	UObject* Package = StaticFindObject(UPackage::StaticClass(), nullptr, GetLongPackageName());
	UObject* Found = Package ? StaticFindObject(nullptr, Package, GetAssetName()) : nullptr;
	// The leading :: is needed because the class's own IsValid would hide the global function.
	return ::IsValid(Found) ? Found : nullptr;
}

UObject* FSoftObjectPath::TryLoad() const
{
	return FAssetRegistry::Get().LoadAsset(*this);
}
