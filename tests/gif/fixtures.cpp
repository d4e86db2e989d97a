/*
 * Makes repeatable test pictures by arithmetic alone. Pattern takes its palette from Colours and
 * its pixels from a seeded generator, while WithCodes pairs a blank picture with ready codes, such
 * as those LiteralCodes builds. Encoding is left to the caller.
 */
#include "tests/gif/fixtures.h"

#include <algorithm>

namespace gif_testing {

std::vector<gifenc::Colour> Colours(int count) {
  std::vector<gifenc::Colour> colours;
  // Red is 255 - i, which alone keeps up to 256 entries distinct; the other channels wrap modulo
  // 256.
  for (int i = 0; i < count; ++i)
    colours.push_back({static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 37 + 3),
                       static_cast<uint8_t>((i * 91) ^ 0x55)});
  return colours;
}

gifenc::Picture Pattern(uint16_t width, uint16_t height, int colourCount, uint32_t seed) {
  gifenc::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.colours = Colours(colourCount);
  picture.lzw.minimumCodeSize = std::max(2, gifenc::TableBits(static_cast<size_t>(colourCount)));
  uint32_t state = seed;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // About one pixel in seven is a speck; the rest follow the bands, so x 7, y 4 gives 1 + 1 =
      // 2. The shift by 8 leaves 24 bits, so the value is never negative.
      int value = (state >> 24) % 7 == 0 ? static_cast<int>(state >> 8) : x / 5 + y / 3;
      picture.pixels.push_back(static_cast<uint8_t>(value % colourCount));
    }
  return picture;
}

gifenc::Picture WithCodes(uint16_t width, uint16_t height, int minimumCodeSize,
                          std::vector<gifenc::Code> codes) {
  gifenc::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(size_t{width} * height);
  picture.colours = Colours(1 << minimumCodeSize);
  picture.lzw.minimumCodeSize = minimumCodeSize;
  picture.rawCodes = std::move(codes);
  return picture;
}

std::vector<gifenc::Code> LiteralCodes(const std::vector<uint8_t>& pixels, int minimumCodeSize,
                                       int clearEvery) {
  auto clear = static_cast<uint16_t>(1 << minimumCodeSize);
  auto width = static_cast<uint8_t>(minimumCodeSize + 1);
  std::vector<gifenc::Code> codes;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Index 0 matches too, so the stream opens with a clear code; clearEvery must not be 0.
    if (i % static_cast<size_t>(clearEvery) == 0) codes.push_back({clear, width});
    codes.push_back({pixels[i], width});
  }
  return codes;
}

}  // namespace gif_testing
