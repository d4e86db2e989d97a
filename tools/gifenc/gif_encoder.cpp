/*
 * Turns a Picture into the bytes of a single-image GIF. The header, global table, extensions,
 * image descriptor, local table, code data and trailer are appended in the order a decoder
 * expects. Pixels are reordered if interlaced, coded, packed into bytes and cut into sub-blocks,
 * unless the picture supplies its own codes.
 */
#include "tools/gifenc/gif_encoder.h"

#include <stdexcept>

namespace gifenc {
namespace {

// The size field holds the table's bits minus one, so 5 colours need 3 bits and give 0x82. No
// colours means no flag and no table.
uint8_t TablePacked(const std::vector<Colour>& colours) {
  if (colours.empty()) return 0;
  return static_cast<uint8_t>(kHasColourTable | (TableBits(colours.size()) - 1));
}

// The global table's packed byte also states the colour resolution, bits 4 to 6.
uint8_t ScreenPacked(const std::vector<Colour>& colours) {
  if (colours.empty()) return 0;
  int bits = TableBits(colours.size());
  // For 16 colours, bits is 4 and the result is 0xB3.
  return static_cast<uint8_t>(kHasColourTable | (bits - 1) << 4 | (bits - 1));
}

}  // namespace

std::vector<uint8_t> InterlacedRows(const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height) {
  // For height 10 the passes take rows 0 and 8, then 4, then 2 and 6, then the odd rows.
  static constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
  std::vector<uint8_t> out;
  out.reserve(pixels.size());
  for (int pass = 0; pass < 4; ++pass)
    for (int row = kPassStart[pass]; row < height; row += kPassStep[pass])
      out.insert(out.end(), pixels.begin() + row * width, pixels.begin() + (row + 1) * width);
  return out;
}

std::string EncodeGif(const Picture& picture) {
  // InterlacedRows slices rows by width and height, so the pixel count must match first.
  if (picture.pixels.size() != size_t{picture.width} * picture.height)
    throw std::invalid_argument("the pixels do not fill width x height");
  // A screen dimension of 0 falls back to the picture's own.
  std::string out = Header("GIF87a", picture.screenWidth ? picture.screenWidth : picture.width,
                           picture.screenHeight ? picture.screenHeight : picture.height,
                           ScreenPacked(picture.colours), picture.background);
  if (!picture.colours.empty()) out += ColourTable(picture.colours);
  for (const Extension& extension : picture.extensions) out += ExtensionBlock(extension);
  uint8_t packed = TablePacked(picture.localColours) | (picture.interlaced ? kInterlaced : 0);
  out += ImageDescriptor(picture.left, picture.top, picture.width, picture.height, packed);
  if (!picture.localColours.empty()) out += ColourTable(picture.localColours);
  out += static_cast<char>(picture.lzw.minimumCodeSize);
  // Raw codes bypass both interlacing and the LZW coder, yet the minimum code size written above
  // still comes from picture.lzw.
  std::vector<Code> codes =
      picture.rawCodes
          ? *picture.rawCodes
          : EncodeCodes(picture.interlaced ? InterlacedRows(picture.pixels, picture.width, picture.height)
                                           : picture.pixels,
                        picture.lzw);
  out += SubBlocks(PackCodes(codes), picture.subBlockSize);
  out += kTrailer;
  return out;
}

}  // namespace gifenc
