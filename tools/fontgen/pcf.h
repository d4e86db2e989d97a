#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fontgen {

// One glyph of an X11 bitmap font, pixels row-major, 1 = ink.
struct PcfGlyph {
  int left = 0;    // left side bearing
  int ascent = 0;  // rows above the baseline
  int width = 0;   // ink box width
  int height = 0;  // ink box height
  std::vector<uint8_t> pixels;

  bool At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)] != 0; }
};

struct PcfFont {
  std::string name;  // FONT property, the X logical font description
  int ascent = 0;
  int descent = 0;
  std::string registry;                 // CHARSET_REGISTRY, e.g. "ISO8859"
  std::string encoding;                 // CHARSET_ENCODING, e.g. "1"
  std::map<uint32_t, PcfGlyph> glyphs;  // by font code
};

// Reads a PCF file, gzip-compressed or not. Throws std::runtime_error on bad input.
PcfFont ReadPcf(const std::string& path);

// Decodes PCF bytes already in memory.
PcfFont ParsePcf(const std::vector<uint8_t>& data);

}  // namespace fontgen
