/*
 * Runs the file manager against a scoped temporary directory, covering creation, sizes, deletion
 * and listing. The first test is one sequence in which later checks depend on what earlier steps
 * created or deleted.
 */
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"

#include "CoreTestSupport/ScopedTempDirectory.h"

#include <gtest/gtest.h>

TEST(IFileManager, DirectoriesFilesAndSizes)
{
	FScopedTempDirectory Root;
	IFileManager& Files = IFileManager::Get();
	const FString Nested = Root / "a/b/c";
	// Fails because the parents a and a/b are missing; passing true creates the whole chain.
	EXPECT_FALSE(Files.MakeDirectory(Nested));
	EXPECT_TRUE(Files.MakeDirectory(Nested, true));
	EXPECT_TRUE(Files.DirectoryExists(Nested));
	// A directory that already exists counts as success.
	EXPECT_TRUE(Files.MakeDirectory(Nested, true));

	const FString File = Root.WriteFile("a/data.bin", "12345");
	EXPECT_EQ(Files.FileSize(File), 5);
	EXPECT_EQ(Files.FileSize(Root / "a/none.bin"), INDEX_NONE);
	// A directory has no file size and reports the same value as a missing file.
	EXPECT_EQ(Files.FileSize(Root / "a"), INDEX_NONE);

	EXPECT_TRUE(Files.Delete(File));
	EXPECT_FALSE(Files.FileExists(File));
	// Deleting a missing file succeeds unless the second argument demands that it exist.
	EXPECT_TRUE(Files.Delete(File));
	EXPECT_FALSE(Files.Delete(File, true));
	// Delete is for files: a directory is left alone.
	EXPECT_FALSE(Files.Delete(Nested));
	EXPECT_TRUE(Files.DirectoryExists(Nested));

	// Refused because a still contains b/c; the third argument below allows removing the tree.
	EXPECT_FALSE(Files.DeleteDirectory(Root / "a"));
	EXPECT_TRUE(Files.DeleteDirectory(Root / "a", true, true));
	EXPECT_FALSE(Files.DirectoryExists(Root / "a"));
	EXPECT_FALSE(Files.DeleteDirectory(Root / "a", true));
	EXPECT_FALSE(Files.MakeDirectory(""));
}

TEST(IFileManager, FindsFilesByExtension)
{
	FScopedTempDirectory Root;
	Root.WriteFile("Config/DefaultGame.ini", "");
	Root.WriteFile("Config/DefaultEngine.ini", "");
	Root.WriteFile("Config/notes.txt", "");
	Root.WriteFile("Config/Sub/Nested.ini", "");
	TArray<FString> Found;
	IFileManager::Get().FindFiles(Found, Root / "Config", "ini");
	// Names come back without their path, sorted, and without the file in Sub.
	EXPECT_EQ(Found, (TArray<FString>{"DefaultEngine.ini", "DefaultGame.ini"}));
	// The dot is optional, and earlier results are replaced, not extended.
	IFileManager::Get().FindFiles(Found, Root / "Config", ".txt");
	EXPECT_EQ(Found, (TArray<FString>{"notes.txt"}));
	IFileManager::Get().FindFiles(Found, Root / "Config");
	EXPECT_EQ(Found.Num(), 3);
	IFileManager::Get().FindFiles(Found, Root / "Missing");
	EXPECT_TRUE(Found.IsEmpty());
}
