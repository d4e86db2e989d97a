#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/gifenc/gif_blocks.h"
#include "tools/picture/canvas.h"

namespace picture {

// sRGB values 0..255 of the painted picture, row by row.
struct Colour8 {
  float r, g, b;
};

// 256 colours chosen for the picture (entry 0 black), each on the 6-bit grid that
// the VGA DAC keeps, written so that a byte / 4 is the DAC value.
std::vector<gifenc::Colour> ChoosePalette(const std::vector<Colour8>& pixels);

// Each pixel's nearest palette entry after an 8x8 ordered-dither offset.
std::vector<uint8_t> Dither(const std::vector<Colour8>& pixels, const std::vector<gifenc::Colour>& palette);

}  // namespace picture
