#pragma once

#include "UObject/SoftObjectPath.h"

// The path of a top-level asset: its package ("/Game/Maps/Arena") and its name ("Arena"). Read
// from the same text forms as FSoftObjectPath; text that is not a well-formed path gives the
// null path.
class FTopLevelAssetPath
{
public:
	FTopLevelAssetPath() = default;
	FTopLevelAssetPath(FName InPackageName, FName InAssetName) : PackageName(InPackageName), AssetName(InAssetName) {}
	explicit FTopLevelAssetPath(const FString& PathText)
	{
		const FSoftObjectPath Parsed(PathText);
		if (Parsed.IsValid())
		{
			PackageName = FName(Parsed.GetLongPackageName());
			AssetName = FName(Parsed.GetAssetName());
		}
	}

	FName GetPackageName() const { return PackageName; }
	FName GetAssetName() const { return AssetName; }
	bool IsNull() const { return PackageName.IsNone(); }
	// "/Game/Maps/Arena.Arena"; "" for the null path.
	FString ToString() const { return IsNull() ? FString() : PackageName.ToString() + "." + AssetName.ToString(); }

	friend bool operator==(const FTopLevelAssetPath& A, const FTopLevelAssetPath& B) { return A.PackageName == B.PackageName && A.AssetName == B.AssetName; }

private:
	FName PackageName;
	FName AssetName;
};

template <>
struct TPropertyTypeTraits<FTopLevelAssetPath>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "FTopLevelAssetPath"; }
	static bool ImportText(const FString& Text, FTopLevelAssetPath& Value)
	{
		FSoftObjectPath Parsed;
		if (!FSoftObjectPath::TryParse(Text, Parsed))
		{
			return false;
		}
		Value = FTopLevelAssetPath(Parsed.ToString());
		return true;
	}
	static FString ExportText(const FTopLevelAssetPath& Value) { return Value.IsNull() ? FString("None") : Value.ToString(); }
};
