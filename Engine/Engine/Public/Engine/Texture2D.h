#pragma once

#include "CoreUObject.h"
#include "Engine/PixelFormat.h"

DECLARE_LOG_CATEGORY_EXTERN(LogTexture, Log, All);

// A two-dimensional texture held in memory: its size, pixel format and pixel bytes, rows top
// to bottom. Like any object it lives only while something references it (a TObjectPtr field).
class UTexture2D : public UObject
{
	DECLARE_UCLASS(UTexture2D, UObject)
public:
	// Largest width or height accepted.
	static constexpr int32 MaxDimension = 16384;

	// A texture of the current process's transient package. Empty pixel data gives a black,
	// transparent texture. Null, with a Warning, for a size outside 1..MaxDimension, an unknown
	// format or pixel data of the wrong length.
	static UTexture2D* CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat = PF_B8G8R8A8, const FName& InName = NAME_None, TArray<uint8> InImageData = TArray<uint8>());

	int32 GetSizeX() const { return SizeX; }
	int32 GetSizeY() const { return SizeY; }
	EPixelFormat GetPixelFormat() const { return PixelFormat; }
	const TArray<uint8>& GetPixelData() const { return PixelData; }

private:
	int32 SizeX = 0;
	int32 SizeY = 0;
	EPixelFormat PixelFormat = PF_Unknown;
	TArray<uint8> PixelData;
};
