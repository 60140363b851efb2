#include "Engine/ImageUtils.h"

#include "Engine/Texture2D.h"
#include "Misc/FileHelper.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
	// Everything the decoder allocates goes through here and counts against one budget for the
	// picture being decoded: a header that claims little and a data chunk that claims a gigabyte
	// must not make the decoder reserve it. A refused allocation makes the decode fail.
	struct FDecoderBudget
	{
		// Each block starts with its size, so a free knows what it gives back.
		static constexpr size_t HeaderBytes = 16;
		static inline size_t LiveBytes = 0;
		static inline size_t PeakBytes = 0;
		// Set when an allocation was refused; the decoder does not always say so itself.
		static inline bool bRefused = false;

		static void* Allocate(size_t Size)
		{
			if (Size > FImageUtils::MaxDecoderBytes - LiveBytes)
			{
				bRefused = true;
				return nullptr;
			}
			// Zeroed: the JPEG reader keeps a Huffman table that no marker defined and decodes with
			// it, so its uninitialised entries must not become indexes.
			void* Block = std::calloc(1, Size + HeaderBytes);
			if (!Block)
			{
				return nullptr;
			}
			std::memcpy(Block, &Size, sizeof(Size));
			Track(Size);
			return static_cast<char*>(Block) + HeaderBytes;
		}

		static void* Reallocate(void* Pointer, size_t NewSize)
		{
			if (!Pointer)
			{
				return Allocate(NewSize);
			}
			void* Block = static_cast<char*>(Pointer) - HeaderBytes;
			size_t OldSize = 0;
			std::memcpy(&OldSize, Block, sizeof(OldSize));
			if (NewSize > OldSize && NewSize - OldSize > FImageUtils::MaxDecoderBytes - LiveBytes)
			{
				bRefused = true;
				return nullptr;
			}
			void* Moved = std::realloc(Block, NewSize + HeaderBytes);
			if (!Moved)
			{
				return nullptr;
			}
			std::memcpy(Moved, &NewSize, sizeof(NewSize));
			LiveBytes -= OldSize;
			Track(NewSize);
			return static_cast<char*>(Moved) + HeaderBytes;
		}

		static void Free(void* Pointer)
		{
			if (!Pointer)
			{
				return;
			}
			void* Block = static_cast<char*>(Pointer) - HeaderBytes;
			size_t Size = 0;
			std::memcpy(&Size, Block, sizeof(Size));
			LiveBytes -= Size;
			std::free(Block);
		}

		static void Track(size_t Size)
		{
			LiveBytes += Size;
			PeakBytes = LiveBytes > PeakBytes ? LiveBytes : PeakBytes;
		}
	};
}

// The decoder is compiled into this file only, for the two formats games send as pictures.
#define STBI_MALLOC(Size) FDecoderBudget::Allocate(Size)
#define STBI_REALLOC(Pointer, NewSize) FDecoderBudget::Reallocate(Pointer, NewSize)
#define STBI_FREE(Pointer) FDecoderBudget::Free(Pointer)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Sizes are checked from the header before decoding (DecompressImage), so the header reader
// itself must let a larger size through to be reported as too large.
#define STBI_MAX_DIMENSIONS (1 << 24)
#include <stb/stb_image.h>

static_assert(STBI_MAX_DIMENSIONS > FImageUtils::MaxDecodedDimension);

DEFINE_LOG_CATEGORY(LogImageUtils);

namespace
{
	// This version of the decoder trusts the symbol counts of a JPEG Huffman table and writes past
	// its 256-entry tables when they add up to more. Any "FF C4" (define Huffman table) marker it
	// could act on is checked here first; a table with more than 256 symbols is refused.
	bool HasOversizedHuffmanTable(const uint8* Bytes, int32 Length)
	{
		const auto ByteAt = [Bytes, Length](int64 Index) -> int32 { return Index < Length ? Bytes[Index] : 0; };
		for (int32 Marker = 0; Marker + 1 < Length; ++Marker)
		{
			if (Bytes[Marker] != 0xff || Bytes[Marker + 1] != 0xc4)
			{
				continue;
			}
			int64 Position = Marker + 2;
			int64 Remaining = ((ByteAt(Position) << 8) | ByteAt(Position + 1)) - 2;
			Position += 2;
			while (Remaining > 0 && Position < Length)
			{
				const int32 TableClassAndId = ByteAt(Position++);
				if ((TableClassAndId >> 4) > 1 || (TableClassAndId & 15) > 3)
				{
					// The decoder stops at this header.
					break;
				}
				int32 Symbols = 0;
				for (int32 Bits = 0; Bits < 16; ++Bits)
				{
					Symbols += ByteAt(Position++);
				}
				if (Symbols > 256)
				{
					return true;
				}
				Position += Symbols;
				Remaining -= 17 + Symbols;
			}
		}
		return false;
	}
}

bool FImageUtils::DecompressImage(const void* Buffer, int64 BufferSize, FImage& OutImage)
{
	OutImage.Reset();
	if (!Buffer || BufferSize <= 0 || BufferSize > INT_MAX)
	{
		UE_LOG(LogImageUtils, Warning, "DecompressImage: no image in a buffer of %lld bytes", static_cast<long long>(BufferSize));
		return false;
	}
	const stbi_uc* Bytes = static_cast<const stbi_uc*>(Buffer);
	const int Length = static_cast<int>(BufferSize);
	int Width = 0;
	int Height = 0;
	int Channels = 0;
	if (HasOversizedHuffmanTable(Bytes, Length))
	{
		UE_LOG(LogImageUtils, Warning, "DecompressImage: cannot decode %d bytes as a PNG or JPEG image (bad Huffman table)", Length);
		return false;
	}
	// The picture's size from its header, before anything is decoded: its pixels alone must fit.
	if (!stbi_info_from_memory(Bytes, Length, &Width, &Height, &Channels))
	{
		UE_LOG(LogImageUtils, Warning, "DecompressImage: cannot decode %d bytes as a PNG or JPEG image (%s)", Length, stbi_failure_reason());
		return false;
	}
	if (Width <= 0 || Height <= 0 || Width > MaxDecodedDimension || Height > MaxDecodedDimension
		|| static_cast<uint64>(Width) * static_cast<uint64>(Height) * 4u > MaxDecoderBytes)
	{
		UE_LOG(LogImageUtils, Warning, "DecompressImage: cannot decode %d bytes as a PNG or JPEG image of %d x %d (too large)", Length, Width, Height);
		return false;
	}
	FDecoderBudget::PeakBytes = FDecoderBudget::LiveBytes;
	FDecoderBudget::bRefused = false;
	stbi_uc* Pixels = stbi_load_from_memory(Bytes, Length, &Width, &Height, &Channels, 4);
	LastDecodePeakBytes = static_cast<int64>(FDecoderBudget::PeakBytes);
	if (!Pixels)
	{
		UE_LOG(LogImageUtils, Warning, "DecompressImage: cannot decode %d bytes as a PNG or JPEG image (%s)", Length,
			FDecoderBudget::bRefused ? "over the decoder's memory limit" : stbi_failure_reason());
		return false;
	}
	const int32 PixelCount = Width * Height;
	OutImage.SizeX = Width;
	OutImage.SizeY = Height;
	OutImage.Format = ERawImageFormat::BGRA8;
	OutImage.RawData.SetNum(PixelCount * 4);
	uint8* Out = OutImage.RawData.GetData();
	for (int32 Pixel = 0; Pixel < PixelCount; ++Pixel)
	{
		const stbi_uc* In = Pixels + Pixel * 4;
		Out[Pixel * 4 + 0] = In[2];
		Out[Pixel * 4 + 1] = In[1];
		Out[Pixel * 4 + 2] = In[0];
		Out[Pixel * 4 + 3] = In[3];
	}
	stbi_image_free(Pixels);
	return true;
}

UTexture2D* FImageUtils::CreateTexture2DFromImage(const FImage& Image)
{
	if (Image.IsEmpty())
	{
		UE_LOG(LogImageUtils, Warning, "CreateTexture2DFromImage: the image is empty");
		return nullptr;
	}
	return UTexture2D::CreateTransient(Image.SizeX, Image.SizeY, PF_B8G8R8A8, NAME_None, Image.RawData);
}

UTexture2D* FImageUtils::ImportBufferAsTexture2D(const TArray<uint8>& Buffer)
{
	FImage Image;
	if (!DecompressImage(Buffer.GetData(), Buffer.Num(), Image))
	{
		return nullptr;
	}
	return UTexture2D::CreateTransient(Image.SizeX, Image.SizeY, PF_B8G8R8A8, NAME_None, std::move(Image.RawData));
}

UTexture2D* FImageUtils::ImportFileAsTexture2D(const FString& Filename)
{
	TArray<uint8> Buffer;
	if (!FFileHelper::LoadFileToArray(Buffer, Filename))
	{
		return nullptr;
	}
	return ImportBufferAsTexture2D(Buffer);
}
