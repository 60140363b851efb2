#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"

class UTexture2D;

// Avatar pictures as the online services hand them over, a local file or encoded bytes (PNG,
// JPEG), made into textures. Shared by everything that shows a player's picture.
namespace UE::OnlineIntegration
{
	enum class EAvatarDecodeStatus : uint8
	{
		// Neither an existing file nor any bytes: there is no picture to show.
		NoPicture,
		// The file exists but could not be read.
		Unreadable,
		// The bytes are no picture the decoder knows.
		NotDecoded,
		Decoded
	};

	struct FDecodedAvatar
	{
		EAvatarDecodeStatus Status = EAvatarDecodeStatus::NoPicture;
		// Only when Decoded: a new transient texture that nothing holds yet, so the caller keeps
		// it before the frame's collection.
		UTexture2D* Texture = nullptr;
	};

	// Empty bytes are NoPicture.
	FDecodedAvatar DecodeAvatarBytes(const TArray<uint8>& Encoded);
	// The whole file, decoded; Unreadable when it cannot be read.
	FDecodedAvatar DecodeAvatarFile(const FString& Path);
	// The file when a path is given and the file exists, else the bytes.
	FDecodedAvatar DecodeAvatar(const FString& LocalFilePath, const TArray<uint8>& ImageData);
}
