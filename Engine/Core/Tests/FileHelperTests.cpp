/*
 * Saves files into a scoped temporary directory and loads them again, as text and as raw bytes.
 * Failure cases check the return value, the emptied output and the logged warning together. The
 * last test decodes buffers directly, without touching the disk.
 */
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"

#include "CoreTestSupport/ScopedTempDirectory.h"

#include <gtest/gtest.h>

TEST(FFileHelper, SavesAndLoadsTextAndBytes)
{
	FScopedTempDirectory Directory;
	// The test creates neither Deep nor Folder, so saving has to make the parent directories.
	const FString Path = Directory / "Deep/Folder/Settings.ini";
	ASSERT_TRUE(FFileHelper::SaveStringToFile("[S]\nKey=V\xC3\xA9\n", Path));
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_EQ(Text.ToStdString(), "[S]\nKey=V\xC3\xA9\n");

	// Saving again replaces the file.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("short", Path));
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_EQ(Text.ToStdString(), "short");

	// A UTF-8 byte-order mark, then a NUL between two letters. Loaded as bytes the six values
	// survive unchanged; loaded as text only "a" is left.
	const TArray<uint8> Bytes{0xEF, 0xBB, 0xBF, 'a', 0, 'b'};
	const FString BinaryPath = Directory / "blob.bin";
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, BinaryPath));
	TArray<uint8> Loaded;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Loaded, BinaryPath));
	EXPECT_EQ(Loaded, Bytes);
	// As text: the byte-order mark goes and the text ends at the NUL.
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, BinaryPath));
	EXPECT_EQ(Text.ToStdString(), "a");

	ASSERT_TRUE(FFileHelper::SaveStringToFile("", Directory / "empty.txt"));
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Directory / "empty.txt"));
	EXPECT_TRUE(Text.IsEmpty());
}

TEST(FFileHelper, FailuresLogAndLeaveTheOutputEmpty)
{
	FScopedTempDirectory Directory;
	// Must exist before the failing calls, since it records the lines logged during its lifetime.
	FLogCapture Capture;
	const FString Missing = Directory / "missing.ini";
	// Filled beforehand so that the check proves a failed load clears old content.
	FString Text("stale");
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, Missing));
	EXPECT_TRUE(Text.IsEmpty());
	TArray<uint8> Bytes{1};
	// The path names a directory, which exists but cannot be loaded as a file.
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Bytes, Directory.GetPath()));
	EXPECT_TRUE(Bytes.IsEmpty());
	EXPECT_TRUE(Capture.Contains(FName("LogCore"), ELogVerbosity::Warning, FString::Printf("Could not read file %s", *Missing)));

	// A directory stands where the file should go.
	const FString Blocked = Directory / "blocked";
	// Saving a file below this path turns "blocked" into a directory.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Blocked / "inner.txt"));
	EXPECT_FALSE(FFileHelper::SaveStringToFile("x", Blocked));
	EXPECT_TRUE(Capture.Contains(FName("LogCore"), ELogVerbosity::Warning, FString::Printf("Could not write file %s", *Blocked)));
}

TEST(FFileHelper, BufferToStringDecodesUtf8)
{
	struct FCase
	{
		const char* Name;
		std::vector<uint8> Bytes;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"plain", {'[', 'C', ']'}, "[C]"},
		{"byte-order mark", {0xEF, 0xBB, 0xBF, 'x'}, "x"},
		{"stops at NUL", {'a', 'b', 0, 'c'}, "ab"},
		{"only a NUL", {0}, ""},
		{"empty", {}, ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FString Out("stale");
		// The length is passed separately, so a NUL can lie inside the buffer; an empty vector
		// gives length 0 and possibly a null pointer.
		FFileHelper::BufferToString(Out, Case.Bytes.data(), static_cast<int32>(Case.Bytes.size()));
		EXPECT_EQ(Out.ToStdString(), Case.Expected);
	}
	FString Out("stale");
	// A null buffer yields an empty string even with a length of 4.
	FFileHelper::BufferToString(Out, nullptr, 4);
	EXPECT_TRUE(Out.IsEmpty());
}
