#pragma once

#include "CoreUObject.h"
#include "Engine/Image.h"

class UTexture2D;

DECLARE_LOG_CATEGORY_EXTERN(LogImageUtils, Log, All);

// Decoding of PNG and JPEG pictures (avatars ...) and their textures. Bytes that are not a
// picture, or a picture wider or taller than MaxDecodedDimension, are a failure: a Warning on
// LogImageUtils and no image; a failure never yields a texture.
struct FImageUtils
{
	// Pictures come from other players (avatars): these bound what one can make us allocate. A
	// picture wider or taller than MaxDecodedDimension, or whose pixels need more than
	// MaxDecoderBytes, is refused from its header before decoding; while it decodes, everything
	// the decoder holds at once (its working buffers and the pixels) stays within MaxDecoderBytes,
	// and a picture that needs more fails.
	static constexpr int32 MaxDecodedDimension = 4096;
	static constexpr size_t MaxDecoderBytes = size_t{64} << 20;

	// The most the decoder held at once during the last decode that got past the header check;
	// for tests and diagnostics.
	static int64 GetLastDecodePeakBytes() { return LastDecodePeakBytes; }

	// Decodes into OutImage as BGRA8. False, with OutImage emptied, when the bytes do not decode.
	static bool DecompressImage(const void* Buffer, int64 BufferSize, FImage& OutImage);
	// A transient B8G8R8A8 texture of the image; null, with a Warning, for an empty image.
	static UTexture2D* CreateTexture2DFromImage(const FImage& Image);
	// Decode and create in one step; null when the bytes do not decode.
	static UTexture2D* ImportBufferAsTexture2D(const TArray<uint8>& Buffer);
	// Reads the file and decodes it; null when it cannot be read (the reader logs why) or decoded.
	static UTexture2D* ImportFileAsTexture2D(const FString& Filename);

private:
	static inline int64 LastDecodePeakBytes = 0;
};
