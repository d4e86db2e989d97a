/*
 * Builds the pieces of a GIF as byte strings that a caller concatenates in file order. The
 * functions share no state. Sizes that cannot be encoded, such as a sub-block over 255 bytes,
 * throw std::invalid_argument, but field values like the packed byte are written as given.
 */
#include "tools/gifenc/gif_blocks.h"

#include <algorithm>
#include <stdexcept>

namespace gifenc {
namespace {

// Low byte first: 320 is written as 40 01 in hex.
void PutWord(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

}  // namespace

std::string Header(std::string_view signature, uint16_t screenWidth, uint16_t screenHeight, uint8_t packed,
                   uint8_t background, uint8_t reserved) {
  std::string out(signature);
  PutWord(out, screenWidth);
  PutWord(out, screenHeight);
  out += static_cast<char>(packed);
  out += static_cast<char>(background);
  out += static_cast<char>(reserved);
  return out;
}

int TableBits(size_t count) {
  if (count > 256) throw std::invalid_argument("a colour table holds at most 256 colours");
  // Starting at 1 means 0, 1 or 2 colours all give 1 bit; 5 colours give 3.
  int bits = 1;
  while ((size_t{1} << bits) < count) ++bits;
  return bits;
}

std::string ColourTable(std::span<const Colour> colours) {
  std::string out;
  for (const Colour& c : colours)
    out += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
  // Five colours are padded to 8 entries, 24 bytes.
  out.resize(3 * (size_t{1} << TableBits(colours.size())), '\0');
  return out;
}

std::string ExtensionBlock(const Extension& extension) {
  std::string out = {'!', static_cast<char>(extension.label)};
  for (const std::string& block : extension.subBlocks) {
    // An empty block would be written as a zero length, which ends the chain early.
    if (block.empty() || block.size() > 255) throw std::invalid_argument("a sub-block holds 1 to 255 bytes");
    out += static_cast<char>(block.size());
    out += block;
  }
  out += '\0';
  return out;
}

std::string ImageDescriptor(int16_t left, int16_t top, uint16_t width, uint16_t height, uint8_t packed) {
  std::string out(1, kImageSeparator);
  // The cast keeps the two's complement bits, so -1 becomes FF FF.
  PutWord(out, static_cast<uint16_t>(left));
  PutWord(out, static_cast<uint16_t>(top));
  PutWord(out, width);
  PutWord(out, height);
  out += static_cast<char>(packed);
  return out;
}

std::string SubBlocks(std::string_view data, size_t blockSize) {
  if (blockSize < 1 || blockSize > 255) throw std::invalid_argument("a sub-block holds 1 to 255 bytes");
  std::string out;
  // With blockSize 255, 600 bytes become blocks of 255, 255 and 90. Empty data yields only the
  // terminator.
  for (size_t at = 0; at < data.size(); at += blockSize) {
    size_t length = std::min(blockSize, data.size() - at);
    out += static_cast<char>(length);
    out += data.substr(at, length);
  }
  out += '\0';
  return out;
}

}  // namespace gifenc
