/*
 * Turns a player's picture, from a file or from encoded bytes, into a texture and reports how that
 * went. The file path is tried first; file contents then go through the same byte decoder.
 */
#include "AvatarDecoding.h"

#include "Engine/ImageUtils.h"
#include "Engine/Texture2D.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace UE::OnlineIntegration
{
	FDecodedAvatar DecodeAvatarBytes(const TArray<uint8>& Encoded)
	{
		FDecodedAvatar Result;
		if (Encoded.IsEmpty())
		{
			return Result;
		}
		FImage Image;
		// Two steps can fail, decompressing and creating the texture; both leave Texture null,
		// which the next line reports as NotDecoded.
		Result.Texture = FImageUtils::DecompressImage(Encoded.GetData(), Encoded.Num(), Image) ? FImageUtils::CreateTexture2DFromImage(Image) : nullptr;
		Result.Status = Result.Texture ? EAvatarDecodeStatus::Decoded : EAvatarDecodeStatus::NotDecoded;
		return Result;
	}

	FDecodedAvatar DecodeAvatarFile(const FString& Path)
	{
		TArray<uint8> FileBytes;
		if (!FFileHelper::LoadFileToArray(FileBytes, Path))
		{
			FDecodedAvatar Result;
			Result.Status = EAvatarDecodeStatus::Unreadable;
			return Result;
		}
		FDecodedAvatar Result = DecodeAvatarBytes(FileBytes);
		// An empty file is a picture that does not decode, not a missing one.
		if (Result.Status == EAvatarDecodeStatus::NoPicture)
		{
			Result.Status = EAvatarDecodeStatus::NotDecoded;
		}
		return Result;
	}

	FDecodedAvatar DecodeAvatar(const FString& LocalFilePath, const TArray<uint8>& ImageData)
	{
		if (!LocalFilePath.IsEmpty() && FPaths::FileExists(LocalFilePath))
		{
			// Once the file exists the choice is final: if it fails to load or decode, ImageData
			// is not tried.
			return DecodeAvatarFile(LocalFilePath);
		}
		return DecodeAvatarBytes(ImageData);
	}
}
