/*
 * Splits and joins paths as plain text, taking both slash and backslash as separators; only the
 * two existence checks ask the file manager. The getters build on two helpers that find the last
 * separator and the dot of the extension.
 */
#include "Misc/Paths.h"

#include "HAL/FileManager.h"

namespace
{
	int32 LastSeparator(const FString& Path)
	{
		for (int32 Index = Path.Len() - 1; Index >= 0; --Index)
		{
			if (Path[Index] == '/' || Path[Index] == '\\')
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	// Index of the dot that starts the extension of the last path component, or INDEX_NONE.
	int32 ExtensionDot(const FString& Path)
	{
		const int32 Separator = LastSeparator(Path);
		int32 Dot = INDEX_NONE;
		// In "a.b/file" the dot lies before the separator, so there is no extension.
		if (Path.FindLastChar('.', Dot) && Dot > Separator)
		{
			return Dot;
		}
		return INDEX_NONE;
	}
}

bool FPaths::FileExists(const FString& Path)
{
	return IFileManager::Get().FileExists(Path);
}

bool FPaths::DirectoryExists(const FString& Path)
{
	return IFileManager::Get().DirectoryExists(Path);
}

void FPaths::CombineInto(FString& Out, const FString& Part)
{
	if (Part.IsEmpty())
	{
		return;
	}
	if (Out.IsEmpty())
	{
		Out = Part;
		return;
	}
	// Both sides lose their separators at the joint, so "a//" and "/b" give "a/b". A root "/" is
	// emptied here and regained from the one added below.
	while (!Out.IsEmpty() && (Out[Out.Len() - 1] == '/' || Out[Out.Len() - 1] == '\\'))
	{
		Out = Out.LeftChop(1);
	}
	int32 Skip = 0;
	while (Skip < Part.Len() && (Part[Skip] == '/' || Part[Skip] == '\\'))
	{
		++Skip;
	}
	Out += '/';
	Out += Part.RightChop(Skip);
}

FString FPaths::GetExtension(const FString& Path, bool bIncludeDot)
{
	const int32 Dot = ExtensionDot(Path);
	if (Dot == INDEX_NONE)
	{
		return FString();
	}
	return Path.Mid(bIncludeDot ? Dot : Dot + 1);
}

FString FPaths::GetBaseFilename(const FString& Path, bool bRemovePath)
{
	const int32 Dot = ExtensionDot(Path);
	const FString WithoutExtension = Dot == INDEX_NONE ? Path : Path.Left(Dot);
	return bRemovePath ? GetCleanFilename(WithoutExtension) : WithoutExtension;
}

FString FPaths::GetCleanFilename(const FString& Path)
{
	// INDEX_NONE is -1, so a path without separators is returned whole.
	return Path.Mid(LastSeparator(Path) + 1);
}

FString FPaths::GetPath(const FString& Path)
{
	const int32 Separator = LastSeparator(Path);
	// A file right under the root, such as "/file", also gives an empty string.
	return Separator == INDEX_NONE ? FString() : Path.Left(Separator);
}

void FPaths::NormalizeFilename(FString& Path)
{
	Path.ReplaceInline("\\", "/", ESearchCase::CaseSensitive);
}

bool FPaths::IsRelative(const FString& Path)
{
	const bool bRooted = !Path.IsEmpty() && (Path[0] == '/' || Path[0] == '\\');
	// A drive prefix is enough, so "C:file" is not relative; an empty path is.
	const bool bDrive = Path.Len() >= 2 && Path[1] == ':';
	return !bRooted && !bDrive;
}
