#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

namespace logo {

struct ColourPair {
  int16_t foreground, background;
  bool operator==(const ColourPair&) const = default;
};

// One text cell of the art: the code page 437 glyph and its colours, or no
// colours for a cell that keeps the blank of the clear.
struct Cell {
  uint8_t code = ' ';
  std::optional<ColourPair> colour;
};
using Grid = std::vector<std::vector<Cell>>;

// Reads the art file: each art line is `|glyphs|colours|`, two layers of equal
// width. Throws std::runtime_error naming the line of a fault.
Grid ReadGrid(std::istream& in);

}  // namespace logo
