#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gifenc/gif_encoder.h"

// Pictures for the tests, made with our encoder.
namespace gif_testing {

// `count` colours, none alike, with channel values that lose different low bits to the DAC.
std::vector<gifenc::Colour> Colours(int count);

// Diagonal bands with scattered specks: long strings and short ones alike.
// Uses colours 0 .. colourCount - 1 and the smallest minimum code size for them (at least 2).
gifenc::Picture Pattern(uint16_t width, uint16_t height, int colourCount, uint32_t seed = 1);

// A picture whose raster data is exactly `codes`.
gifenc::Picture WithCodes(uint16_t width, uint16_t height, int minimumCodeSize,
                          std::vector<gifenc::Code> codes);

// One literal code per pixel value, with a clear code before every `clearEvery` of
// them so that codes stay initialCodeSize bits wide; no end code.
std::vector<gifenc::Code> LiteralCodes(const std::vector<uint8_t>& pixels, int minimumCodeSize,
                                       int clearEvery);

inline std::string Encoded(const gifenc::Picture& picture) { return gifenc::EncodeGif(picture); }

}  // namespace gif_testing
