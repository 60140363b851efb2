// Picture bytes (avatars from other players): FImageUtils::DecompressImage and the texture made
// from what it decodes.
#include "FuzzSupport.h"

#include "Engine/ImageUtils.h"
#include "Engine/Texture2D.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FFuzzProcess Process;
	FImage Image;
	if (!FImageUtils::DecompressImage(Data, static_cast<int64>(Size), Image))
	{
		return 0;
	}
	FUZZ_EXPECT(Image.SizeX > 0 && Image.SizeY > 0);
	FUZZ_EXPECT(Image.SizeX <= FImageUtils::MaxDecodedDimension && Image.SizeY <= FImageUtils::MaxDecodedDimension);
	FUZZ_EXPECT(Image.RawData.Num() == static_cast<int64>(Image.SizeX) * Image.SizeY * 4);
	FUZZ_EXPECT(FImageUtils::CreateTexture2DFromImage(Image) != nullptr);
	return 0;
}
