#pragma once

#include <cstdint>

// The LZW decoder of the picture's raster data, which stores each pixel straight
// into the 320x200 screen at the place the image descriptor gives.
namespace gif {

constexpr int16_t kWidestCode = 12;  // bits of the longest code

// An empty dictionary for the minimum code size in `currentByte`, the output at
// the image's top-left corner.
void SetUpDecoder();
// Decodes the raster data up to one of its three ends.
void DecodeRaster();

}  // namespace gif
