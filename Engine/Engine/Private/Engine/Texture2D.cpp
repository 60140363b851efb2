/*
 * Builds textures in memory from raw pixel bytes, checking size, format and byte count before any
 * object is created, so a failure returns null and leaves nothing behind.
 */
#include "Engine/Texture2D.h"

DEFINE_LOG_CATEGORY(LogTexture);

IMPLEMENT_UCLASS(UTexture2D, "/Script/Engine", CLASS_None)
{
}

UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, const FName& InName, TArray<uint8> InImageData)
{
	const int32 BytesPerPixel = GetPixelFormatBytesPerPixel(InFormat);
	if (InSizeX < 1 || InSizeY < 1 || InSizeX > MaxDimension || InSizeY > MaxDimension || BytesPerPixel == 0)
	{
		UE_LOG(LogTexture, Warning, "CreateTransient: cannot create a %dx%d texture of pixel format %d", InSizeX, InSizeY, static_cast<int32>(InFormat));
		return nullptr;
	}
	// At most 16384 * 16384 * 4 bytes, which fits an int32 count.
	const int64 ExpectedBytes = static_cast<int64>(InSizeX) * InSizeY * BytesPerPixel;
	// No data means a zero-filled texture; other data must match exactly. A 4x2 texture at 4 bytes
	// per pixel needs 32 bytes, so 31 or 33 are refused.
	if (InImageData.IsEmpty())
	{
		InImageData.SetNumZeroed(static_cast<int32>(ExpectedBytes));
	}
	else if (InImageData.Num() != ExpectedBytes)
	{
		UE_LOG(LogTexture, Warning, "CreateTransient: %d bytes of pixel data for a %dx%d texture that needs %lld", InImageData.Num(), InSizeX, InSizeY, static_cast<long long>(ExpectedBytes));
		return nullptr;
	}
	UTexture2D* Texture = NewObject<UTexture2D>(GetTransientPackage(), nullptr, InName);
	Texture->SizeX = InSizeX;
	Texture->SizeY = InSizeY;
	Texture->PixelFormat = InFormat;
	// The array was taken by value, so it can be moved in without copying the pixels again.
	Texture->PixelData = std::move(InImageData);
	return Texture;
}
