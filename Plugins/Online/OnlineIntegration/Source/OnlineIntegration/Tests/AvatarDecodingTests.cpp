/*
 * Checks which picture source an avatar is decoded from and which status comes back. One table of
 * path and bytes pairs runs through DecodeAvatar, and the result must carry a texture exactly when
 * the status is Decoded. The real files are written to a temporary directory first, so their paths
 * exist while the cases run.
 */
#include "AvatarDecoding.h"

#include "CoreTestSupport/ScopedTempDirectory.h"
#include "CoreTestSupport/TestImages.h"
#include "Engine/Texture2D.h"
#include "Misc/FileHelper.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"

using namespace UE::OnlineIntegration;

class AvatarDecoding : public FOnlineIntegrationTest
{
};

TEST_F(AvatarDecoding, TheFileWhenItExistsElseTheBytes)
{
	StartHost().Enter();
	FScopedTempDirectory Files;
	const FString JpegFile = Files / "orange.jpg";
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(GetOrangeJpeg(), JpegFile));
	const FString EmptyFile = Files.WriteFile("empty.jpg", FString());
	const FString BrokenFile = Files.WriteFile("broken.jpg", "not a picture");
	const TArray<uint8> NoBytes;
	const TArray<uint8> Garbage{1, 2, 3};

	struct FCase
	{
		const char* Name;
		FString Path;
		const TArray<uint8>* Bytes;
		EAvatarDecodeStatus Expected;
	};
	// The path is chosen by existence alone, not by whether it decodes: broken.jpg with good bytes
	// gives NotDecoded, while missing.jpg with the same bytes gives Decoded.
	const FCase Cases[] = {
		{"bytes", FString(), &GetOrangeJpeg(), EAvatarDecodeStatus::Decoded},
		{"file", JpegFile, &NoBytes, EAvatarDecodeStatus::Decoded},
		{"a file that exists wins over the bytes", BrokenFile, &GetOrangeJpeg(), EAvatarDecodeStatus::NotDecoded},
		{"a missing file falls back to the bytes", Files / "missing.jpg", &GetOrangeJpeg(), EAvatarDecodeStatus::Decoded},
		{"an empty file is a broken picture", EmptyFile, &NoBytes, EAvatarDecodeStatus::NotDecoded},
		{"bytes that are no picture", FString(), &Garbage, EAvatarDecodeStatus::NotDecoded},
		{"neither", Files / "missing.jpg", &NoBytes, EAvatarDecodeStatus::NoPicture},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FDecodedAvatar Decoded = DecodeAvatar(Case.Path, *Case.Bytes);
		EXPECT_EQ(Decoded.Status, Case.Expected);
		EXPECT_EQ(Decoded.Texture != nullptr, Case.Expected == EAvatarDecodeStatus::Decoded);
		if (Decoded.Texture)
		{
			EXPECT_EQ(Decoded.Texture->GetSizeX(), 8);
		}
	}
	// Asked for the file alone, there are no bytes to fall back to, so a missing file is
	// Unreadable here and not NoPicture.
	EXPECT_EQ(DecodeAvatarFile(Files / "missing.jpg").Status, EAvatarDecodeStatus::Unreadable);
}
