#pragma once

#include "CoreMinimal.h"

namespace ERawImageFormat
{
	enum Type : uint8
	{
		// Blue, green, red, alpha: one byte each.
		BGRA8,
	};
}

// A decoded picture in memory, rows top to bottom. Empty until something is decoded into it.
struct FImage
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	ERawImageFormat::Type Format = ERawImageFormat::BGRA8;
	TArray<uint8> RawData;

	bool IsEmpty() const { return SizeX <= 0 || SizeY <= 0 || RawData.IsEmpty(); }
	void Reset()
	{
		SizeX = 0;
		SizeY = 0;
		RawData.Empty();
	}
};
