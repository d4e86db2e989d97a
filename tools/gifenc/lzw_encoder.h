#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// GIF's variable-length-code LZW, encoding side.
namespace gifenc {

struct Code {
  uint16_t value;
  uint8_t width;  // bits
  bool operator==(const Code&) const = default;
};

struct LzwOptions {
  int minimumCodeSize = 8;  // 2 to 8; every pixel value must lie below 2 to this power
  // Pixel positions at which the string in hand is ended and a clear code follows.
  std::vector<size_t> clearAt;
  // A full dictionary is cleared; otherwise coding goes on with 12-bit codes and no new entries.
  bool clearWhenFull = true;
};

// The code stream for `pixels`: a clear code, the data, the end code, each at
// the width a decoder reads it with.
std::vector<Code> EncodeCodes(std::span<const uint8_t> pixels, const LzwOptions& options);

// Codes packed least significant bit first, as a GIF's raster data holds them.
std::string PackCodes(std::span<const Code> codes);

}  // namespace gifenc
