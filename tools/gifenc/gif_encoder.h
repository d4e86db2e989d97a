#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/gifenc/gif_blocks.h"
#include "tools/gifenc/lzw_encoder.h"

// Our GIF87a encoder: one image, rows top to bottom, with its colours.
namespace gifenc {

struct Picture {
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height colour indices, row by row from the top
  std::vector<Colour> colours;  // the global colour table; none when empty
  std::vector<Colour> localColours;
  uint8_t background = 0;
  int16_t left = 0, top = 0;
  bool interlaced = false;
  // The logical screen; the image's own size when 0.
  uint16_t screenWidth = 0, screenHeight = 0;
  std::vector<Extension> extensions;  // written before the image
  LzwOptions lzw;
  size_t subBlockSize = 255;
  // Hand-chosen codes written in place of the coded pixels.
  std::optional<std::vector<Code>> rawCodes;
};

// Rows in the order an interlaced image stores them.
std::vector<uint8_t> InterlacedRows(const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height);

std::string EncodeGif(const Picture& picture);

}  // namespace gifenc
