#pragma once

#include <array>
#include <cstdint>

namespace machine {

// Code page 437 glyphs, one byte per pixel row, bit 7 the leftmost pixel.
using Glyph8x8 = std::array<uint8_t, 8>;
using Glyph8x16 = std::array<uint8_t, 16>;

extern const std::array<Glyph8x8, 256> kFont8x8;
extern const std::array<Glyph8x16, 256> kFont8x16;

}  // namespace machine
