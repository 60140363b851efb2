/*
 * Tests turning PNG and JPEG bytes into images and textures, with the stress on input that is
 * damaged, oversized or not a picture at all. Small helpers build PNG files byte by byte, so that
 * a test can lie about a size or leave a file unfinished. The bytes go through DecompressImage
 * into an image, which becomes a texture; the import functions do both steps in one call. The rule
 * checked throughout is that a decode gives either a buffer of width x height x 4 bytes or an
 * empty image, with one warning logged for a refusal.
 */
#include "Engine/ImageUtils.h"
#include "Engine/Texture2D.h"
#include "Misc/FileHelper.h"

#include "CoreTestSupport/TestImages.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

	// The checksum PNG uses, worked out bit by bit. It returns the running value without the final
	// inversion, so a caller has to flip all bits, as AppendChunk does.
	uint32 Crc32(const uint8* Data, size_t Size, uint32 Crc = 0xffffffffu)
	{
		for (size_t Index = 0; Index < Size; ++Index)
		{
			Crc ^= Data[Index];
			for (int Bit = 0; Bit < 8; ++Bit)
			{
				// Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
				// polynomial is applied only when the bit shifted out is 1.
				Crc = (Crc >> 1) ^ (0xedb88320u & (0u - (Crc & 1u)));
			}
		}
		return Crc;
	}

	// PNG stores its numbers with the highest byte first: 0x01020304 is added as 01 02 03 04.
	void AppendBigEndian(TArray<uint8>& Out, uint32 Value)
	{
		for (int Shift = 24; Shift >= 0; Shift -= 8)
		{
			Out.Add(static_cast<uint8>(Value >> Shift));
		}
	}

	// Writes length, type, data and checksum. The length counts the data alone, while the checksum
	// covers type and data, hence the joined Typed array. Type must have at least four characters.
	// An empty chunk takes 12 bytes.
	void AppendChunk(TArray<uint8>& Out, const char* Type, const TArray<uint8>& Data)
	{
		AppendBigEndian(Out, static_cast<uint32>(Data.Num()));
		TArray<uint8> Typed(reinterpret_cast<const uint8*>(Type), 4);
		Typed.Append(Data);
		Out.Append(Typed);
		AppendBigEndian(Out, Crc32(Typed.GetData(), static_cast<size_t>(Typed.Num())) ^ 0xffffffffu);
	}

	// An RGBA PNG of the given pixels (rows top to bottom), its image data in one stored
	// deflate block, optionally after an empty data chunk. The header may claim another size than
	// the pixels have.
	TArray<uint8> MakePng(uint32 Width, uint32 Height, const TArray<uint8>& Rgba, uint32 ClaimedWidth = 0, bool bEmptyFirstDataChunk = false)
	{
		TArray<uint8> Out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
		TArray<uint8> Header;
		// Zero means the true width. Any other value goes into the header only; the pixel rows
		// keep their real length.
		AppendBigEndian(Header, ClaimedWidth ? ClaimedWidth : Width);
		AppendBigEndian(Header, Height);
		// Eight bits a channel, colour type 6 for RGBA, then the default compression and filter
		// methods and no interlacing.
		Header.Append({8, 6, 0, 0, 0});
		AppendChunk(Out, "IHDR", Header);

		TArray<uint8> Raw;
		for (uint32 Row = 0; Row < Height; ++Row)
		{
			// Each row starts with its filter type, 0 for unfiltered. A 2 x 2 picture thus has 2 x
			// (1 + 8) = 18 raw bytes.
			Raw.Add(0);
			Raw.Append(TArray<uint8>(Rgba.GetData() + Row * Width * 4, static_cast<int32>(Width * 4)));
		}
		// Two bytes of zlib header, then the byte that marks a final, stored block.
		TArray<uint8> Zlib{0x78, 0x01, 0x01};
		// A stored block gives its length in 16 bits, so the rows together must stay below 65536
		// bytes. The length goes low byte first and is followed by its complement: 18 becomes 12
		// 00 ED FF.
		const uint16 Length = static_cast<uint16>(Raw.Num());
		Zlib.Append({static_cast<uint8>(Length), static_cast<uint8>(Length >> 8), static_cast<uint8>(~Length), static_cast<uint8>(~Length >> 8)});
		Zlib.Append(Raw);
		// The Adler-32 checksum that ends a zlib stream. It covers the uncompressed bytes and,
		// unlike the block length, is stored high byte first.
		uint32 A = 1;
		uint32 B = 0;
		for (uint8 Byte : Raw)
		{
			A = (A + Byte) % 65521;
			B = (B + A) % 65521;
		}
		AppendBigEndian(Zlib, (B << 16) | A);
		if (bEmptyFirstDataChunk)
		{
			AppendChunk(Out, "IDAT", {});
		}
		AppendChunk(Out, "IDAT", Zlib);
		AppendChunk(Out, "IEND", {});
		return Out;
	}

	// Red, green / blue, half-transparent white.
	const TArray<uint8> TwoByTwo{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

	// The order of the members matters: the scope needs the process, and the log capture starts
	// inside the scope. They are torn down in reverse.
	class ImageUtils : public ::testing::Test
	{
	protected:
		FProcessContext Process{"Client"};
		FProcessScope Scope{Process};
		FLogCapture Capture;
	};
}

TEST_F(ImageUtils, DecodesPngIntoBgraTexture)
{
	TStrongObjectPtr<UTexture2D> Texture(FImageUtils::ImportBufferAsTexture2D(MakePng(2, 2, TwoByTwo)));
	ASSERT_TRUE(Texture.IsValid());
	EXPECT_EQ(Texture->GetSizeX(), 2);
	EXPECT_EQ(Texture->GetSizeY(), 2);
	EXPECT_EQ(Texture->GetPixelFormat(), PF_B8G8R8A8);
	// Red and blue change places and alpha stays: the red pixel 255, 0, 0, 255 becomes 0, 0, 255,
	// 255.
	const TArray<uint8> ExpectedBgra{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 128};
	EXPECT_EQ(Texture->GetPixelData(), ExpectedBgra);

	// Data may be split over chunks, an empty one included.
	FImage Split;
	const TArray<uint8> SplitPng = MakePng(2, 2, TwoByTwo, 0, true);
	ASSERT_TRUE(FImageUtils::DecompressImage(SplitPng.GetData(), SplitPng.Num(), Split));
	EXPECT_EQ(Split.RawData, ExpectedBgra);
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
}

TEST_F(ImageUtils, DecodesJpeg)
{
	FImage Image;
	ASSERT_TRUE(FImageUtils::DecompressImage(GetOrangeJpeg().GetData(), GetOrangeJpeg().Num(), Image));
	EXPECT_EQ(Image.SizeX, 8);
	EXPECT_EQ(Image.SizeY, 8);
	ASSERT_EQ(Image.RawData.Num(), 8 * 8 * 4);
	// Lossy: the colour comes back close, not exact.
	EXPECT_NEAR(Image.RawData[0], 20, 8);
	EXPECT_NEAR(Image.RawData[1], 40, 8);
	EXPECT_NEAR(Image.RawData[2], 200, 8);
	// JPEG carries no alpha, so the pixels come back opaque.
	EXPECT_EQ(Image.RawData[3], 255);
	TStrongObjectPtr<UTexture2D> Texture(FImageUtils::CreateTexture2DFromImage(Image));
	ASSERT_TRUE(Texture.IsValid());
	EXPECT_EQ(Texture->GetPixelData(), Image.RawData);
}

TEST_F(ImageUtils, UndecodableBytesAreAReportedFailureAndNeverATexture)
{
	const TArray<uint8> Png = MakePng(2, 2, TwoByTwo);
	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
		// The decoder's reason, where the case is about it.
		const char* Reason = nullptr;
	};
	// The PNG cut at 40 bytes keeps the signature and header chunk, 8 + 25 = 33 bytes, and ends 7
	// bytes into the data chunk's length and type.
	const FCase Cases[] = {
		{"empty", {}, "no image in a buffer of 0 bytes"},
		{"text", {'h', 'e', 'l', 'l', 'o'}},
		{"truncated png", TArray<uint8>(Png.GetData(), 40)},
		{"truncated jpeg", TArray<uint8>(GetOrangeJpeg().GetData(), 100)},
		{"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
		{"jpeg huffman table of 512 symbols", {0xff, 0xd8, 0xff, 0xc4, 0x00, 0x13, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xff, 0xd9}, "(bad Huffman table)"},
		{"png wider than allowed", MakePng(2, 2, TwoByTwo, FImageUtils::MaxDecodedDimension + 1), "(too large)"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Lines from the case before would spoil the check for exactly one warning.
		Capture.Clear();
		// The count of live objects must not change, so no texture is created and then left
		// behind.
		const int32 ObjectsBefore = GetNumLiveObjects();
		EXPECT_EQ(FImageUtils::ImportBufferAsTexture2D(Case.Bytes), nullptr);
		EXPECT_EQ(GetNumLiveObjects(), ObjectsBefore);
		ASSERT_EQ(Capture.GetLines().Num(), 1);
		EXPECT_EQ(Capture.GetLines()[0].Category, FName("LogImageUtils"));
		EXPECT_EQ(Capture.GetLines()[0].Verbosity, ELogVerbosity::Warning);
		EXPECT_TRUE(Capture.GetLines()[0].Message.StartsWith("DecompressImage: "));
		if (Case.Reason)
		{
			EXPECT_TRUE(Capture.GetLines()[0].Message.EndsWith(Case.Reason)) << *Capture.GetLines()[0].Message;
		}
	}

	// The two-step form: a failed decode leaves an empty image, which makes no texture.
	FImage Image;
	// A leftover size, to prove that a failed decode resets the image instead of leaving it as it
	// was.
	Image.SizeX = 3;
	EXPECT_FALSE(FImageUtils::DecompressImage(Cases[1].Bytes.GetData(), Cases[1].Bytes.Num(), Image));
	EXPECT_TRUE(Image.IsEmpty());
	EXPECT_EQ(Image.SizeX, 0);
	EXPECT_EQ(FImageUtils::CreateTexture2DFromImage(Image), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogImageUtils"), ELogVerbosity::Warning, "CreateTexture2DFromImage: the image is empty"));
}

TEST_F(ImageUtils, CorruptedPicturesDecodeToAWholeImageOrFail)
{
	// Pictures come from other players: every damaged byte must give a consistent image or a failure.
	TArray<TArray<uint8>> Sources{GetOrangeJpeg(), MakePng(2, 2, TwoByTwo)};
	for (const TArray<uint8>& Source : Sources)
	{
		for (int32 Index = 0; Index < Source.Num(); ++Index)
		{
			// Flips the lowest bit, the highest bit and all bits of one byte. The small PNG has 86
			// bytes, which makes 258 damaged versions.
			for (uint8 Flip : {uint8(0x01), uint8(0x80), uint8(0xff)})
			{
				// A fresh copy each time, so that one byte at most differs from the source.
				TArray<uint8> Damaged = Source;
				Damaged[Index] ^= Flip;
				FImage Image;
				if (FImageUtils::DecompressImage(Damaged.GetData(), Damaged.Num(), Image))
				{
					ASSERT_LE(Image.SizeX, FImageUtils::MaxDecodedDimension);
					ASSERT_LE(Image.SizeY, FImageUtils::MaxDecodedDimension);
					ASSERT_EQ(Image.RawData.Num(), Image.SizeX * Image.SizeY * 4);
				}
				else
				{
					ASSERT_TRUE(Image.IsEmpty());
				}
			}
		}
	}
}

TEST_F(ImageUtils, ScanNamingAHuffmanTableNoMarkerDefinedDecodesSafely)
{
	// Its second component's DC table (3) is never defined; the reader used its uninitialised
	// entries as indexes.
	const TArray<uint8> Jpeg{
		0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x0a, 0x0a,
		0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a,
		0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x02, 0x08,
		0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x15, 0x00, 0x01,
		0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
		0x0c, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
		0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4c, 0xff, 0xc4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00,
		0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x08, 0xff, 0xc4,
		0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
		0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x30, 0x03, 0x11, 0x00,
		0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xff, 0xd9};
	FImage Image;
	// Both outcomes are accepted; only a size that disagrees with the buffer, or a failure that
	// leaves pixels behind, is wrong.
	if (FImageUtils::DecompressImage(Jpeg.GetData(), Jpeg.Num(), Image))
	{
		EXPECT_EQ(Image.RawData.Num(), Image.SizeX * Image.SizeY * 4);
	}
	else
	{
		EXPECT_TRUE(Image.IsEmpty());
	}
}

TEST_F(ImageUtils, ImportsFiles)
{
	const FString Path = FString(::testing::TempDir().c_str()) / "ImageUtilsTests_avatar.png";
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(MakePng(2, 2, TwoByTwo), Path));
	TStrongObjectPtr<UTexture2D> Texture(FImageUtils::ImportFileAsTexture2D(Path));
	ASSERT_TRUE(Texture.IsValid());
	EXPECT_EQ(Texture->GetSizeX(), 2);
	EXPECT_EQ(FImageUtils::ImportFileAsTexture2D(Path + ".missing"), nullptr);
	std::remove(*Path);
}

TEST(UTexture2D, CreateTransientChecksSizeAndPixelData)
{
	FProcessContext Process("Client");
	FProcessScope Scope(Process);
	FLogCapture Capture;
	TStrongObjectPtr<UTexture2D> Blank(UTexture2D::CreateTransient(3, 2, PF_R8G8B8A8));
	ASSERT_TRUE(Blank.IsValid());
	EXPECT_EQ(Blank->GetPixelFormat(), PF_R8G8B8A8);
	// Without pixel data the texture is filled with zeros: 3 x 2 x 4 = 24 bytes.
	EXPECT_EQ(Blank->GetPixelData(), TArray<uint8>(std::vector<uint8>(3 * 2 * 4, 0)));

	EXPECT_EQ(UTexture2D::CreateTransient(0, 2), nullptr);
	// The call names no format, so the number in the message is that of the default one.
	EXPECT_TRUE(Capture.Contains(FName("LogTexture"), ELogVerbosity::Warning, "CreateTransient: cannot create a 0x2 texture of pixel format 2"));
	EXPECT_EQ(UTexture2D::CreateTransient(2, 2, PF_Unknown), nullptr);
	EXPECT_EQ(UTexture2D::CreateTransient(UTexture2D::MaxDimension + 1, 1), nullptr);
	// Data must fit the size exactly: 2 x 2 x 4 = 16 bytes are needed and 3 are given.
	EXPECT_EQ(UTexture2D::CreateTransient(2, 2, PF_B8G8R8A8, NAME_None, TArray<uint8>{1, 2, 3}), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogTexture"), ELogVerbosity::Warning, "CreateTransient: 3 bytes of pixel data for a 2x2 texture that needs 16"));
}

TEST_F(ImageUtils, NoDecoderAllocationExceedsTheBound)
{
	// Signature and header chunk only, 33 bytes, with a free choice of size and bit depth; the
	// callers add the data chunks.
	const auto Header = [](uint32 Width, uint32 Height, uint8 BitDepth)
	{
		TArray<uint8> Out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
		TArray<uint8> Fields;
		AppendBigEndian(Fields, Width);
		AppendBigEndian(Fields, Height);
		Fields.Append({BitDepth, 6, 0, 0, 0});
		AppendChunk(Out, "IHDR", Fields);
		return Out;
	};
	// A 1 x 1 picture whose second data chunk claims a gigabyte: 89 bytes in all.
	TArray<uint8> ClaimsAGigabyte = Header(1, 1, 8);
	AppendChunk(ClaimsAGigabyte, "IDAT", {0x78, 0x01, 0, 0, 0, 0, 0, 0});
	// Written by hand, as AppendChunk would store the true length. The claim is 2^30 bytes, but
	// only 28 zero bytes follow: 33 + 20 + 4 + 4 + 28 = 89.
	AppendBigEndian(ClaimsAGigabyte, 1u << 30);
	ClaimsAGigabyte.Append(TArray<uint8>{'I', 'D', 'A', 'T'});
	ClaimsAGigabyte.SetNumZeroed(ClaimsAGigabyte.Num() + 28);
	ASSERT_EQ(ClaimsAGigabyte.Num(), 89);
	// The largest picture the header check lets through, at 16 bits a channel, with no data.
	TArray<uint8> LargestAtSixteenBits = Header(FImageUtils::MaxDecodedDimension, FImageUtils::MaxDecodedDimension, 16);
	// A stored final block of length zero: a valid start of the stream that holds no pixels. At 16
	// bits a channel each pixel would need 8 bytes, twice the usual.
	AppendChunk(LargestAtSixteenBits, "IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xff, 0xff});
	AppendChunk(LargestAtSixteenBits, "IEND", {});

	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
	};
	const FCase Cases[] = {
		{"data chunk claiming a gigabyte", ClaimsAGigabyte},
		{"largest picture at 16 bits", LargestAtSixteenBits},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Capture.Clear();
		FImage Image;
		EXPECT_FALSE(FImageUtils::DecompressImage(Case.Bytes.GetData(), Case.Bytes.Num(), Image));
		// The peak is checked even though the decode failed, because a large allocation made
		// before the refusal would already break the bound.
		EXPECT_LE(FImageUtils::GetLastDecodePeakBytes(), static_cast<int64>(FImageUtils::MaxDecoderBytes));
		ASSERT_EQ(Capture.GetLines().Num(), 1);
		EXPECT_TRUE(Capture.GetLines()[0].Message.EndsWith("(over the decoder's memory limit)")) << *Capture.GetLines()[0].Message;
	}

	// A picture within the bound still decodes, and the decoder gives back what it took.
	const TArray<uint8> Small = MakePng(2, 2, TwoByTwo);
	FImage Image;
	ASSERT_TRUE(FImageUtils::DecompressImage(Small.GetData(), Small.Num(), Image));
	EXPECT_GT(FImageUtils::GetLastDecodePeakBytes(), 0);
	// Decoded a second time, so that memory still counted from the first run would add to this
	// peak.
	ASSERT_TRUE(FImageUtils::DecompressImage(Small.GetData(), Small.Num(), Image));
	EXPECT_LT(FImageUtils::GetLastDecodePeakBytes(), 64 * 1024);
}
