/*
 * Parses the art text into rows of cells, each with a glyph byte and perhaps a colour pair.
 * ReadGrid picks out the art lines, DecodeUtf8 turns each into code points so that one character
 * is one column, and ReadRow pairs the two layers through the glyph and colour tables. The line
 * number is passed down through all of them so that Fail can name it, and the first fault ends the
 * reading.
 */
#include "tools/logo/logo_grid.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace logo {
namespace {

constexpr size_t kColumns = 80;
constexpr size_t kMaxRows = 23;

// Code points of the art mapped to code page 437 bytes. RuleBreaks has its own list of these
// bytes, so a new glyph has to be added there as well.
const std::map<char32_t, uint8_t> kGlyphs = {
    {U' ', 0x20},      {U'.', 0x2E},      {U'\u2591', 0xB0}, {U'\u2592', 0xB1},
    {U'\u2593', 0xB2}, {U'\u2588', 0xDB}, {U'\u2584', 0xDC}, {U'\u258C', 0xDD},
    {U'\u2590', 0xDE}, {U'\u2580', 0xDF}, {U'\u00B7', 0xFA}, {U'\u25A0', 0xFE},
};

// Each letter of the colour layer gives a foreground and a background. IsStylePair accepts just
// these pairs and must change along with them.
const std::map<char32_t, ColourPair> kColours = {
    {U'b', {1, 0}}, {U'g', {2, 0}}, {U'm', {5, 0}}, {U'w', {7, 0}},
    {U'd', {8, 0}}, {U'B', {8, 1}}, {U'M', {8, 5}}, {U'W', {8, 7}},
};

[[noreturn]] void Fail(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

std::u32string DecodeUtf8(const std::string& bytes, int line) {
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    auto lead = static_cast<uint8_t>(bytes[i]);
    // The top bits of the lead byte tell how many bytes follow; -1 marks a byte that cannot start
    // a character.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= bytes.size()) Fail(line, "not UTF-8");
    // Keeps the lead byte's payload bits. For E2 96 88, extra is 2 and the mask 0x0F, leaving 2;
    // the next two bytes make it 0x96 and then 0x2588, the full block.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]);
      if ((next >> 6) != 2) Fail(line, "not UTF-8");
      c = (c << 6) | (next & 0x3F);
    }
    out += c;
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

uint8_t GlyphCode(char32_t c, int line) {
  if (auto found = kGlyphs.find(c); found != kGlyphs.end()) return found->second;
  if (c > 0x20 && c < 0x7F) return static_cast<uint8_t>(c);  // the signature tag
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  Fail(line, std::string("glyph ") + name + " is not in the legend");
}

std::vector<Cell> ReadRow(const std::u32string& text, int line) {
  // Three bars and two equal layers make 2 * width + 3 characters: 11 give a width of 4, while 12
  // also give 4 but fail the length test below. Text under 3 characters fails there too, before it
  // is indexed.
  size_t width = text.size() >= 3 ? (text.size() - 3) / 2 : 0;
  if (text.size() != 2 * width + 3 || text.back() != U'|' || text[width + 1] != U'|')
    Fail(line, "the glyph and colour layers are not |glyphs|colours| of equal width");
  if (width > kColumns) Fail(line, "wider than 80 columns");
  std::vector<Cell> row(width);
  for (size_t i = 0; i < width; ++i) {
    char32_t glyph = text[1 + i], colour = text[width + 2 + i];
    row[i].code = GlyphCode(glyph, line);
    // A blank in both layers leaves the cell untouched, whereas a space with a colour letter is a
    // cell to be drawn.
    if (colour == U' ') {
      if (glyph != U' ') Fail(line, "column " + std::to_string(i + 1) + " has a glyph but no colour");
      continue;
    }
    auto pair = kColours.find(colour);
    if (pair == kColours.end()) Fail(line, "column " + std::to_string(i + 1) + ": colour not in the legend");
    row[i].colour = pair->second;
  }
  return row;
}

}  // namespace

Grid ReadGrid(std::istream& in) {
  Grid grid;
  std::string bytes;
  for (int line = 1; std::getline(in, bytes); ++line) {
    // Skipped lines still count, so the numbers in error messages match the art file.
    if (bytes.empty() || bytes[0] == '#') continue;
    if (bytes[0] != '|') Fail(line, "an art line starts with |");
    if (grid.size() == kMaxRows) Fail(line, "more than 23 rows");
    grid.push_back(ReadRow(DecodeUtf8(bytes, line), line));
  }
  return grid;
}

}  // namespace logo
