/*
 * Checks the path helpers in three groups: joining, splitting, and questions put to the real disk.
 * Joined and split results go through ToStdString first, because FString equality ignores case and
 * would hide a change of letters. The disk test builds its files in a temporary directory of its
 * own, so it does not depend on the working directory.
 */
#include "Misc/Paths.h"

#include "CoreTestSupport/ScopedTempDirectory.h"

#include <gtest/gtest.h>

TEST(FPaths, CombinesWithSingleSeparators)
{
	EXPECT_EQ(FPaths::Combine("Game", "Config", "DefaultEngine.ini").ToStdString(), "Game/Config/DefaultEngine.ini");
	EXPECT_EQ(FPaths::Combine("Game/", "/Config/", "x.ini").ToStdString(), "Game/Config/x.ini");
	// An empty part adds no separator, so this gives one slash and not "Game//x.ini".
	EXPECT_EQ(FPaths::Combine("Game", "", "x.ini").ToStdString(), "Game/x.ini");
	EXPECT_EQ(FPaths::Combine("", "Config").ToStdString(), "Config");
	EXPECT_EQ(FPaths::Combine("/abs", FString("rel")).ToStdString(), "/abs/rel");
	// A trailing backslash counts as a separator and is replaced by "/", while the inner one
	// stays. Combine does not normalize.
	EXPECT_EQ(FPaths::Combine("C:\\Game\\", "Config").ToStdString(), "C:\\Game/Config");
}

TEST(FPaths, SplitsFileNames)
{
	struct FCase
	{
		const char* Path;
		const char* Extension;
		const char* Base;
		const char* Clean;
		const char* Directory;
	};
	// Dots in a directory name are no extension ("Game.v2/Config/README" has none), and only the
	// last dot of the file name splits it. For ".hidden" that leaves an empty base.
	const FCase Cases[] = {
		{"Game/Config/DefaultEngine.ini", "ini", "DefaultEngine", "DefaultEngine.ini", "Game/Config"},
		{"archive.tar.gz", "gz", "archive.tar", "archive.tar.gz", ""},
		{"Game.v2/Config/README", "", "README", "README", "Game.v2/Config"},
		{"Game\\Config\\Input.ini", "ini", "Input", "Input.ini", "Game\\Config"},
		{".hidden", "hidden", "", ".hidden", ""},
		{"", "", "", "", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Path);
		EXPECT_EQ(FPaths::GetExtension(Case.Path).ToStdString(), Case.Extension);
		EXPECT_EQ(FPaths::GetBaseFilename(Case.Path).ToStdString(), Case.Base);
		EXPECT_EQ(FPaths::GetCleanFilename(Case.Path).ToStdString(), Case.Clean);
		EXPECT_EQ(FPaths::GetPath(Case.Path).ToStdString(), Case.Directory);
	}
	EXPECT_EQ(FPaths::GetExtension("a/b.ini", true).ToStdString(), ".ini");
	EXPECT_EQ(FPaths::GetBaseFilename("a/b.ini", false).ToStdString(), "a/b");

	// NormalizeFilename edits its argument in place, so it needs a named string.
	FString Windows("C:\\Game\\Config");
	FPaths::NormalizeFilename(Windows);
	EXPECT_EQ(Windows.ToStdString(), "C:/Game/Config");
	EXPECT_TRUE(FPaths::IsRelative("Game/Config"));
	EXPECT_FALSE(FPaths::IsRelative("/Game"));
	EXPECT_FALSE(FPaths::IsRelative("C:/Game"));
}

TEST(FPaths, ChecksTheDisk)
{
	FScopedTempDirectory Directory;
	const FString File = Directory.WriteFile("Config/DefaultEngine.ini", "[S]\n");
	EXPECT_TRUE(FPaths::FileExists(File));
	EXPECT_FALSE(FPaths::DirectoryExists(File));
	EXPECT_TRUE(FPaths::DirectoryExists(Directory / "Config"));
	EXPECT_FALSE(FPaths::FileExists(Directory / "Config"));
	EXPECT_FALSE(FPaths::FileExists(Directory / "Missing.ini"));
	// An empty path names neither a file nor a directory.
	EXPECT_FALSE(FPaths::FileExists(""));
	EXPECT_FALSE(FPaths::DirectoryExists(""));
}
