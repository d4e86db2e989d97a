#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The blocks of a GIF file, each as its bytes, so that whole files and damaged
// ones alike are put together from them.
namespace gifenc {

struct Colour {
  uint8_t r, g, b;
  bool operator==(const Colour&) const = default;
};

struct Extension {
  uint8_t label;
  std::vector<std::string> subBlocks;
};

constexpr uint8_t kHasColourTable = 0x80;
constexpr uint8_t kInterlaced = 0x40;
constexpr char kImageSeparator = ',';
constexpr char kTrailer = ';';

// Signature and logical screen descriptor.
std::string Header(std::string_view signature, uint16_t screenWidth, uint16_t screenHeight, uint8_t packed,
                   uint8_t background, uint8_t reserved = 0);

// The fewest bits that number `count` colours (at least 1), and that table's
// packed-byte size field.
int TableBits(size_t count);
// The colours padded with black to 2 to the power TableBits entries.
std::string ColourTable(std::span<const Colour> colours);

std::string ExtensionBlock(const Extension& extension);

// Separator and image descriptor.
std::string ImageDescriptor(int16_t left, int16_t top, uint16_t width, uint16_t height, uint8_t packed);

// `data` cut into sub-blocks of at most `blockSize` bytes, then the empty one.
std::string SubBlocks(std::string_view data, size_t blockSize = 255);

}  // namespace gifenc
