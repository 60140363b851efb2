#pragma once

#include "HAL/CoreTypes.h"

// Texture pixel layouts the engine layer creates: four bytes per pixel.
enum EPixelFormat : uint8
{
	PF_Unknown = 0,
	PF_B8G8R8A8 = 2,
	PF_R8G8B8A8 = 3,
};

// Bytes per pixel; 0 for PF_Unknown.
inline int32 GetPixelFormatBytesPerPixel(EPixelFormat Format)
{
	return Format == PF_B8G8R8A8 || Format == PF_R8G8B8A8 ? 4 : 0;
}
