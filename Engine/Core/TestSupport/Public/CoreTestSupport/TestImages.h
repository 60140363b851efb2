#pragma once

#include "Containers/Array.h"

// Small encoded pictures for tests that decode images.

// An 8x8 baseline JPEG, all one orange (R 200, G 40, B 20).
const TArray<uint8>& GetOrangeJpeg();
