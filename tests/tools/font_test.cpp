/*
 * Checks the 8x8 and 8x16 glyph tables for properties that a wrong mapping, a swapped bit order or
 * a bad reduction would break. Rows fetches a glyph from either table as one byte per row, and
 * small helpers measure its ink by column, centre, lean and number of strokes. The BothSizes tests
 * run once per cell height and use these measures on blocks, letters and box-drawing lines. A last
 * test compares a sample of the tall glyphs with the installed Unifont file.
 */
#include "platform/machine/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using machine::kFont8x16;
using machine::kFont8x8;

// Both sizes as row vectors, so each check runs once per size.
std::vector<uint8_t> Rows(int size, int code) {
  // A size other than 8 selects the 16-row table. The code must lie in 0 to 255, as it indexes the
  // table directly.
  if (size == 8) return {kFont8x8[code].begin(), kFont8x8[code].end()};
  return {kFont8x16[code].begin(), kFont8x16[code].end()};
}

bool Blank(const std::vector<uint8_t>& rows) {
  for (uint8_t r : rows) {
    if (r != 0) return false;
  }
  return true;
}

// Ink of one pixel column, one bit per row (bit 0 = top row).
uint32_t Column(const std::vector<uint8_t>& rows, int x) {
  uint32_t mask = 0;
  for (size_t y = 0; y < rows.size(); ++y) {
    // Bit 7 is the leftmost pixel, so column x is bit 7 - x. Ink in rows 0 and 3 gives 1 + 8 = 9;
    // sixteen rows fit easily in the mask.
    if ((rows[y] >> (7 - x)) & 1) mask |= 1u << y;
  }
  return mask;
}

// Ink centre along y, in pixels from the top.
double CentreY(const std::vector<uint8_t>& rows) {
  double sum = 0;
  int n = 0;
  for (size_t y = 0; y < rows.size(); ++y) {
    for (int x = 0; x < 8; ++x) {
      if ((rows[y] >> (7 - x)) & 1) sum += static_cast<double>(y), ++n;
    }
  }
  // A blank glyph gives -1, which is above every real row.
  return n == 0 ? -1 : sum / n;
}

// Ink centre along x less the middle of the ink's own width: negative when the glyph's
// weight is on its left, wherever in the cell the glyph sits.
double LeanX(const std::vector<uint8_t>& rows) {
  double sum = 0;
  // The limits start outside the cell, so the first ink pixel sets both.
  int n = 0, left = 8, right = -1;
  for (uint8_t r : rows) {
    for (int x = 0; x < 8; ++x) {
      if ((r >> (7 - x)) & 1) {
        sum += x, ++n;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  // Rows 11100000 and 10000000 have ink at x = 0, 1, 2 and 0: the mean is 0.75 and the middle 1,
  // so the lean is -0.25. A blank or symmetric glyph gives 0.
  return n == 0 ? 0 : sum / n - (left + right) / 2.0;
}

// Counts the strokes in a mask by their upper ends, a set bit followed by a clear one: 01100110
// gives 2. Bit 31 must be clear, since testing it would shift by 32; the masks used here have at
// most 16 bits.
int Runs(uint32_t mask) {
  int runs = 0;
  for (int i = 0; i < 32; ++i) {
    if (((mask >> i) & 1) && !((mask >> (i + 1)) & 1)) ++runs;
  }
  return runs;
}

class BothSizes : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Font, BothSizes, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& p) {
                           // Test names end in the cell size, as in
                           // Font/BothSizes.BlocksAndShadesAreExact/8x16.
                           return "8x" + std::to_string(p.param);
                         });

TEST_P(BothSizes, BlocksAndShadesAreExact) {
  const int h = GetParam();
  struct Case {
    int code;
    // Halves are listed apart for the half blocks, and even and odd rows apart for the shades,
    // whose dots alternate from row to row.
    uint8_t top_even, top_odd, bottom_even, bottom_odd;  // rows above / below the middle
  };
  const Case cases[] = {
      {0xB0, 0x88, 0x22, 0x88, 0x22}, {0xB1, 0xAA, 0x55, 0xAA, 0x55}, {0xB2, 0x77, 0xDD, 0x77, 0xDD},
      {0xDB, 0xFF, 0xFF, 0xFF, 0xFF}, {0xDC, 0x00, 0x00, 0xFF, 0xFF}, {0xDD, 0xF0, 0xF0, 0xF0, 0xF0},
      {0xDE, 0x0F, 0x0F, 0x0F, 0x0F}, {0xDF, 0xFF, 0xFF, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> rows = Rows(h, c.code);
    for (int y = 0; y < h; ++y) {
      const bool top = y < h / 2;
      const bool odd = (y % 2) != 0;
      // Parity counts from the top of the cell, not of the half. DCh in the 8-row size is 00h in
      // rows 0 to 3 and FFh in rows 4 to 7.
      const uint8_t want = top ? (odd ? c.top_odd : c.top_even) : (odd ? c.bottom_odd : c.bottom_even);
      EXPECT_EQ(rows[y], want) << std::hex << "code " << c.code << " row " << std::dec << y;
    }
  }
}

TEST_P(BothSizes, OnlyNulSpaceAndNbspAreBlank) {
  for (int code = 0; code < 256; ++code) {
    const bool blank_code = code == 0x00 || code == 0x20 || code == 0xFF;
    // Works both ways: these three codes must be empty and the other 253 must have some ink.
    EXPECT_EQ(Blank(Rows(GetParam(), code)), blank_code) << std::hex << "code " << code;
  }
}

TEST_P(BothSizes, PrintableAsciiGlyphsAreAllDifferent) {
  std::set<std::vector<uint8_t>> seen;
  for (int code = 0x21; code <= 0x7E; ++code) {
    // insert reports false when the same rows are already in the set. The space is left out, as
    // the blank test covers it.
    EXPECT_TRUE(seen.insert(Rows(GetParam(), code)).second)
        << "'" << static_cast<char>(code) << "' repeats an earlier glyph";
  }
  EXPECT_NE(Rows(GetParam(), 'A'), Rows(GetParam(), 'B'));
}

// Mirrored or upside-down glyphs (bit or row order swapped) put ink on the wrong side.
TEST_P(BothSizes, GlyphsAreNotMirroredOrFlipped) {
  const char left_heavy[] = {'(', '[', 'p', 'b', 'L'};
  const char right_heavy[] = {')', ']', 'q', 'd', 'J'};
  // The comparisons are strict, so a blank glyph, whose lean is 0, fails as well.
  for (char c : left_heavy) EXPECT_LT(LeanX(Rows(GetParam(), c)), 0) << c;
  for (char c : right_heavy) EXPECT_GT(LeanX(Rows(GetParam(), c)), 0) << c;
  // The first of each pair has its ink higher up. Rows count downwards, so its centre must be the
  // smaller number.
  const char above_below[][2] = {{'^', '_'}, {'\'', ','}, {'b', 'p'}};
  for (const auto& pair : above_below) {
    EXPECT_LT(CentreY(Rows(GetParam(), pair[0])), CentreY(Rows(GetParam(), pair[1])))
        << pair[0] << " vs " << pair[1];
  }
}

// Arms of each box-drawing glyph: up, down, left, right; 0 none, 1 single, 2 double.
struct Box {
  int code;
  const char* arms;
};
// Covers B3h to DAh without a gap. B5h, "1120", has single arms up and down, a double arm to the
// left and none to the right.
constexpr Box kBoxes[] = {
    {0xB3, "1100"}, {0xB4, "1110"}, {0xB5, "1120"}, {0xB6, "2210"}, {0xB7, "0210"}, {0xB8, "0120"},
    {0xB9, "2220"}, {0xBA, "2200"}, {0xBB, "0220"}, {0xBC, "2020"}, {0xBD, "2010"}, {0xBE, "1020"},
    {0xBF, "0110"}, {0xC0, "1001"}, {0xC1, "1011"}, {0xC2, "0111"}, {0xC3, "1101"}, {0xC4, "0011"},
    {0xC5, "1111"}, {0xC6, "1102"}, {0xC7, "2201"}, {0xC8, "2002"}, {0xC9, "0202"}, {0xCA, "2022"},
    {0xCB, "0222"}, {0xCC, "2202"}, {0xCD, "0022"}, {0xCE, "2222"}, {0xCF, "1022"}, {0xD0, "2011"},
    {0xD1, "0122"}, {0xD2, "0211"}, {0xD3, "2001"}, {0xD4, "1002"}, {0xD5, "0102"}, {0xD6, "0201"},
    {0xD7, "2211"}, {0xD8, "1122"}, {0xD9, "1010"}, {0xDA, "0101"},
};

TEST_P(BothSizes, StraightBoxLinesCrossTheWholeCell) {
  const std::vector<uint8_t> single_v = Rows(GetParam(), 0xB3);  // │
  const std::vector<uint8_t> double_v = Rows(GetParam(), 0xBA);  // ║
  const std::vector<uint8_t> single_h = Rows(GetParam(), 0xC4);  // ─
  const std::vector<uint8_t> double_h = Rows(GetParam(), 0xCD);  // ═
  // Without this check, a blank glyph would pass the comparison of its two edges.
  EXPECT_NE(single_v.front(), 0);
  EXPECT_EQ(single_v.front(), single_v.back());
  EXPECT_EQ(Runs(double_v.front()), 2) << "double line must show two strokes";
  EXPECT_EQ(double_v.front(), double_v.back());
  EXPECT_NE(Column(single_h, 0), 0u);
  EXPECT_EQ(Column(single_h, 0), Column(single_h, 7));
  EXPECT_EQ(Runs(Column(double_h, 0)), 2) << "double line must show two strokes";
  EXPECT_EQ(Column(double_h, 0), Column(double_h, 7));
}

// Each arm must meet the neighbouring cell exactly where the straight line of its kind does,
// so frames join; a side without an arm must stay clear.
TEST_P(BothSizes, BoxArmsMeetTheCellEdgesLikeStraightLines) {
  const int h = GetParam();
  // Indexed by the arm digit: entry 0 is a clear edge, 1 the single line and 2 the double line,
  // taken from the straight glyphs of the same size.
  const uint32_t vertical[3] = {0, Rows(h, 0xB3).front(), Rows(h, 0xBA).front()};
  const uint32_t horizontal[3] = {0, Column(Rows(h, 0xC4), 0), Column(Rows(h, 0xCD), 0)};
  for (const Box& b : kBoxes) {
    const std::vector<uint8_t> rows = Rows(h, b.code);
    SCOPED_TRACE(::testing::Message() << std::hex << "code " << b.code);
    // Subtracting '0' turns the digit into an index. For B5h the top edge must equal vertical[1],
    // the left edge horizontal[2], and the right edge horizontal[0], which is empty.
    EXPECT_EQ(rows.front(), vertical[b.arms[0] - '0']) << "top edge";
    EXPECT_EQ(rows.back(), vertical[b.arms[1] - '0']) << "bottom edge";
    EXPECT_EQ(Column(rows, 0), horizontal[b.arms[2] - '0']) << "left edge";
    EXPECT_EQ(Column(rows, 7), horizontal[b.arms[3] - '0']) << "right edge";
  }
}

// The 8x16 glyphs come unchanged from Unifont, which also checks the code page mapping.
TEST(Font8x16, MatchesUnifontHexLines) {
  std::ifstream hex("/usr/share/unifont/unifont.hex");
  // A machine without the font file skips the test instead of failing it.
  if (!hex) GTEST_SKIP() << "unifont.hex not installed";
  struct Case {
    int code;
    uint32_t code_point;
  };
  const Case cases[] = {{0x01, 0x263A}, {0x0F, 0x263C}, {0x41, 0x0041}, {0x67, 0x0067}, {0x7F, 0x2302},
                        {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xA8, 0x00BF}, {0xB3, 0x2502}, {0xC9, 0x2554},
                        {0xE1, 0x00DF}, {0xE4, 0x03A3}, {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFE, 0x25A0}};
  std::vector<std::string> lines(0x10000);
  std::string line;
  while (std::getline(hex, line)) {
    const size_t colon = line.find(':');
    // Keeps lines with four-digit code points, so the index stays below 10000h. "0041:" has its
    // colon at 4 and its digits from 5 on. A code point not found leaves an empty string, which
    // fails the comparison.
    if (colon == 4) lines[std::stoul(line.substr(0, 4), nullptr, 16)] = line.substr(5);
  }
  for (const Case& c : cases) {
    std::string want = lines[c.code_point];
    // Two digits for each of 16 rows and one terminator. Each snprintf call writes its own
    // terminator, which the next row overwrites.
    char got[33];
    for (int y = 0; y < 16; ++y) std::snprintf(got + 2 * y, 3, "%02X", kFont8x16[c.code][y]);
    EXPECT_EQ(std::string(got), want) << std::hex << "code " << c.code;
  }
}

}  // namespace
