/*
 * Exercises the program's screen calls in text mode, the 256-colour mode and the 16-colour mode,
 * and checks the result in video memory and the palette rather than on a rendered picture. The
 * calls act on the booted machine, so each test needs a `BootedMachine` alive while it runs.
 * Cursor, colour and mode persist from call to call, and several tests depend on that order.
 * Invalid arguments end the program, which `EndOf` turns into a result the tests can check.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/machine/font.h"
#include "tests/support/booted_machine.h"

namespace {

using testing_support::BootedMachine;
using testing_support::EndOf;
using testing_support::FastMachine;

struct Cell {
  uint8_t code, attribute;
  bool operator==(const Cell&) const = default;
};

// Rows and columns count from 1 and a cell is two bytes, the code and then the attribute: row 2,
// column 3 starts at byte (80 + 2) * 2 = 164.
Cell CellAt(machine::Machine& pc, int row, int column) {
  auto cells = pc.video.TextCells();
  size_t at = static_cast<size_t>(((row - 1) * 80 + column - 1) * 2);
  return {cells[at], cells[at + 1]};
}

// Passes when the call ends the program as a fatal error with status 2; a message that goes on
// after the prefix is accepted.
void ExpectIllegal(const std::function<void()>& call) {
  ProgramEnded end = EndOf(call);
  EXPECT_EQ(end.reason, EndReason::Fatal);
  EXPECT_EQ(end.HostStatus(), 2);
  EXPECT_TRUE(end.message.starts_with("Illegal function call")) << end.message;
}

class TextScreen : public ::testing::Test {
 protected:
  BootedMachine pc{FastMachine()};
};

TEST_F(TextScreen, ColourSetsTheAttributeForLaterWritesOnly) {
  struct Case {
    std::optional<int16_t> fg, bg;
    uint8_t attribute;
  } cases[] = {
      {8, 1, 0x18},   {1, std::nullopt, 0x11}, {std::nullopt, 5, 0x51},
      {15, 12, 0x4F}, {16, 0, 0x80},           {31, 7, 0xFF},
      {7, 0, 0x07},
  };
  for (const Case& c : cases) {
    // Read before the colour changes, to show that cells already on the screen keep their
    // attribute.
    Cell before = CellAt(*pc, 1, 1);
    SetColour(c.fg, c.bg);
    EXPECT_EQ(TextAttribute(), c.attribute);
    EXPECT_EQ(CellAt(*pc, 1, 1), before);
  }
}

TEST_F(TextScreen, OutOfRangeValuesAreIllegalFunctionCalls) {
  ExpectIllegal([] { SetColour(32, std::nullopt); });
  ExpectIllegal([] { SetColour(std::nullopt, 16); });
  ExpectIllegal([] { SetColour(-1, std::nullopt); });
  ExpectIllegal([] { SetColour(std::nullopt, std::nullopt); });
  ExpectIllegal([] { MoveCursor(26.0f, 1.0f); });
  // Range is judged after rounding: 0.4 becomes row 0, which does not exist.
  ExpectIllegal([] { MoveCursor(0.4f, 1.0f); });
  ExpectIllegal([] { MoveCursor(1.0f, 81.0f); });
  ExpectIllegal([] { MoveCursor(std::nullopt, 0.0f); });
  ExpectIllegal([] { SetScreenMode(0x03); });
  ExpectIllegal([] { FillBox(0, 0, 1, 1, 1); });
}

TEST_F(TextScreen, CursorPositionsRoundToTheNearestWholeNumber) {
  MoveCursor(6.4f, 14.6f);
  EXPECT_EQ(CursorNow().row, 6);
  EXPECT_EQ(CursorNow().column, 15);
  // An absent row keeps the current one, and 80.4 rounds down to a valid column.
  MoveCursor(std::nullopt, 80.4f);
  EXPECT_EQ(CursorNow().row, 6);
  EXPECT_EQ(CursorNow().column, 80);
  MoveCursor(25.0f, std::nullopt);
  EXPECT_EQ(CursorNow().row, 25);
}

TEST_F(TextScreen, ClearBlanksEveryRowInTheCurrentAttribute) {
  // Row 25 is written first because scrolling leaves it alone; a clear must not.
  MoveCursor(25.0f, 1.0f);
  WriteText("prompt", false);
  SetColour(2, 1);
  ClearScreen();
  for (int row : {1, 13, 25})
    for (int column : {1, 80}) EXPECT_EQ(CellAt(*pc, row, column), (Cell{' ', 0x12}));
  EXPECT_EQ(CursorNow().row, 1);
  EXPECT_EQ(CursorNow().column, 1);
}

TEST_F(TextScreen, TextThatDoesNotFitStartsOnTheNextRow) {
  MoveCursor(3.0f, 75.0f);
  WriteText("abcdefg", false);  // 7 characters, 6 columns left
  // The text moves to the next row as a whole, leaving nothing in the columns that were free.
  EXPECT_EQ(CellAt(*pc, 3, 75).code, ' ');
  EXPECT_EQ(CellAt(*pc, 4, 1).code, 'a');
  EXPECT_EQ(CursorNow().column, 8);

  MoveCursor(5.0f, 75.0f);
  WriteText("abcdef", false);  // exactly fits: the column stands at 81
  EXPECT_EQ(CellAt(*pc, 5, 80).code, 'f');
  EXPECT_EQ(CursorNow().row, 5);
  EXPECT_EQ(CursorNow().column, 81);
  // Empty text does not trigger the wrap that is still due; the next character does.
  WriteText("", false);
  EXPECT_EQ(CursorNow().column, 81);
  WriteText("g", false);  // deferred wrap
  EXPECT_EQ(CellAt(*pc, 6, 1).code, 'g');
  EXPECT_EQ(CursorNow().column, 2);
}

TEST_F(TextScreen, LongTextFromColumnOneWrapsCharacterByCharacter) {
  // 85 characters fit on no row, so they are split: 80 on the first row and 5 on the second, with
  // the cursor in column 6.
  std::string text(85, 'x');
  WriteText(text, false);
  EXPECT_EQ(CellAt(*pc, 2, 5).code, 'x');
  EXPECT_EQ(CursorNow().row, 2);
  EXPECT_EQ(CursorNow().column, 6);
}

TEST_F(TextScreen, LineEndAtColumn81EndsTheLineOnce) {
  MoveCursor(2.0f, 80.0f);
  // After the last column the cursor stands at 81 with a wrap due. The line end uses up that wrap,
  // so the cursor comes to row 3 and not row 4.
  WriteText("z", true);
  EXPECT_EQ(CursorNow().row, 3);
  EXPECT_EQ(CursorNow().column, 1);
}

TEST_F(TextScreen, LineEndsOnTheWindowBottomScrollRowsOneTo24Only) {
  MoveCursor(1.0f, 1.0f);
  WriteText("top", false);
  MoveCursor(2.0f, 1.0f);
  WriteText("second", false);
  MoveCursor(25.0f, 1.0f);
  WriteText("status", false);
  SetColour(4, 2);
  MoveCursor(24.0f, 1.0f);
  WriteText("bottom", true);
  // Row 1 is lost and the others move up one, so "second" is now at the top.
  EXPECT_EQ(CellAt(*pc, 1, 1).code, 's');
  EXPECT_EQ(CellAt(*pc, 23, 1).code, 'b');
  // The row that scrolls in is blank in the current attribute: foreground 4 on background 2 is
  // 24h.
  EXPECT_EQ(CellAt(*pc, 24, 1), (Cell{' ', 0x24}));
  EXPECT_EQ(CellAt(*pc, 25, 1).code, 's');
  EXPECT_EQ(CursorNow().row, 24);

  MoveCursor(25.0f, 10.0f);
  WriteText("", true);  // from the last row: the window scrolls, the cursor goes to row 24
  EXPECT_EQ(CellAt(*pc, 22, 1).code, 'b');
  EXPECT_EQ(CellAt(*pc, 25, 1).code, 's');
  EXPECT_EQ(CursorNow().row, 24);
  EXPECT_EQ(CursorNow().column, 1);
}

class Graphics256 : public ::testing::Test {
 protected:
  // The machine is a member and exists before this runs, so the mode switch has something to act
  // on.
  void SetUp() override { SetScreenMode(0x13); }
  // Pixels are stored one byte each, row after row, 320 to a row.
  uint8_t Pixel(int x, int y) { return pc->video.Pixels256()[static_cast<size_t>(y * 320 + x)]; }
  BootedMachine pc{FastMachine()};
};

TEST_F(Graphics256, ModeSwitchClearsHomesAndLoadsTheDefaults) {
  EXPECT_EQ(pc->video.Mode(), machine::VideoMode::Graphics320x200x256);
  EXPECT_EQ(pc->video.Palette().Entries(), machine::DefaultPalette256());
  EXPECT_EQ(GraphicsForeground(), 15);
  const auto& dac = pc->video.Palette().Entries();
  // Samples from the parts of the default palette: the basic colours, the end of the greys at 31,
  // hues from 32 on, and black at the end.
  EXPECT_EQ(dac[1], (machine::Rgb6{0, 0, 42}));
  EXPECT_EQ(dac[9], (machine::Rgb6{21, 21, 63}));
  EXPECT_EQ(dac[31], (machine::Rgb6{63, 63, 63}));
  EXPECT_EQ(dac[32], (machine::Rgb6{0, 0, 63}));
  EXPECT_EQ(dac[40], (machine::Rgb6{63, 0, 0}));
  EXPECT_EQ(dac[255], (machine::Rgb6{0, 0, 0}));
}

TEST_F(Graphics256, SwitchingToTheModeInForceDoesNothing) {
  SetColour(3);
  MoveCursor(5.0f, 5.0f);
  FillBox(0, 0, 10, 10, 7);
  // An all-black palette would be replaced by a real mode switch, so finding entry 15 still black
  // shows that nothing was reloaded.
  pc->video.Palette().Load({});
  SetScreenMode(0x13);
  EXPECT_EQ(Pixel(3, 3), 7);
  EXPECT_EQ(GraphicsForeground(), 3);
  EXPECT_EQ(CursorNow().row, 5);
  EXPECT_EQ(pc->video.Palette().Entries()[15], (machine::Rgb6{0, 0, 0}));
}

TEST_F(Graphics256, CharacterRedrawsItsWholeCellOverEntryZero) {
  // A filled background makes visible both that the unset pixels of the glyph are drawn as 0 and
  // that the neighbours of the cell are left alone.
  FillBox(0, 0, 319, 199, 44);
  SetColour(9);
  MoveCursor(2.0f, 3.0f);
  WriteText("A", false);
  const auto& glyph = machine::kFont8x8['A'];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(Pixel(16 + x, 8 + y), (glyph[y] & (0x80 >> x)) ? 9 : 0) << x << "," << y;
  EXPECT_EQ(Pixel(15, 8), 44);
  EXPECT_EQ(Pixel(24, 8), 44);
}

TEST_F(Graphics256, OutOfRangeValuesAreIllegalFunctionCalls) {
  // Each fatal end puts back the text mode, so each call starts from the 256-colour mode.
  auto in256 = [](std::function<void()> call) {
    return [call] {
      SetScreenMode(0x13);
      call();
    };
  };
  ExpectIllegal(in256([] { SetColour(256); }));
  // A background is refused in this mode even though 1 would be a valid colour.
  ExpectIllegal(in256([] { SetColour(1, 1); }));
  ExpectIllegal(in256([] { MoveCursor(26.0f, 1.0f); }));
  ExpectIllegal(in256([] { MoveCursor(1.0f, 41.0f); }));
  ExpectIllegal(in256([] { FillBox(0, 0, 1, 1, 256); }));
  // Two header words and room for 8 pixels. The first copy is 3 by 4, 12 pixels, and does not fit;
  // the second reaches column 320, past the edge.
  std::vector<int16_t> small(2 + 4);
  ExpectIllegal(in256([&] { CopyBlock(0, 0, 2, 3, small); }));
  ExpectIllegal(in256([&] { CopyBlock(318, 0, 320, 1, small); }));
  // The width is held in bits, 8 to a pixel: 16 and 2 describe a block of 2 by 2, which crosses
  // the right edge at x 319 and the bottom at y 199.
  std::vector<int16_t> block{16, 2, 0, 0};
  ExpectIllegal(in256([&] { PasteBlock(319, 0, block); }));
  ExpectIllegal(in256([&] { PasteBlock(0, 199, block); }));
  // The header asks for 2 by 100 pixels, 200 bytes, but only 4 bytes follow it.
  std::vector<int16_t> tall{16, 100, 0, 0};
  ExpectIllegal(in256([&] { PasteBlock(0, 0, tall); }));
}

TEST_F(Graphics256, ScrollingMovesTheWindowAndKeepsTheLastRow) {
  MoveCursor(2.0f, 1.0f);
  WriteText("X", false);
  MoveCursor(25.0f, 1.0f);
  WriteText("Y", false);
  MoveCursor(24.0f, 1.0f);
  WriteText("", true);
  auto glyphX = machine::kFont8x8['X'];
  // Finds the first set pixel of the glyph, so the test does not depend on the shape of the
  // letter.
  int row = 0;
  while (glyphX[row] == 0) ++row;
  int bit = 0;
  while (!(glyphX[row] & (0x80 >> bit))) ++bit;
  EXPECT_EQ(Pixel(bit, row), 15);  // row 2 moved up to row 1
  EXPECT_EQ(Pixel(bit, 8 + row), 0);
  // The last eight pixel rows are text row 25, outside the scrolling window.
  EXPECT_NE(std::vector<uint8_t>(pc->video.Pixels256().begin() + 192 * 320, pc->video.Pixels256().end()),
            std::vector<uint8_t>(8 * 320, 0));  // row 25 still shows Y
}

TEST_F(Graphics256, FillBoxClipsToTheScreenBothCornersInclusive) {
  FillBox(310, 195, 400, 300, 5);
  EXPECT_EQ(Pixel(310, 195), 5);
  EXPECT_EQ(Pixel(319, 199), 5);
  EXPECT_EQ(Pixel(309, 195), 0);
  // The corners may come in either order; both of them are painted.
  FillBox(5, 5, 2, 2, 6);
  EXPECT_EQ(Pixel(2, 2), 6);
  EXPECT_EQ(Pixel(5, 5), 6);
  EXPECT_EQ(Pixel(6, 5), 0);
}

TEST_F(Graphics256, CopyAndPasteUseTheBlockFormat) {
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x)
      FillBox(static_cast<int16_t>(10 + x), static_cast<int16_t>(20 + y), static_cast<int16_t>(10 + x),
              static_cast<int16_t>(20 + y), static_cast<int16_t>(y * 3 + x + 1));
  // Two header words, then 12 bytes for 3 by 4 pixels; the -1 filling makes unwritten words stand
  // out.
  std::vector<int16_t> buffer(2 + 6, -1);
  CopyBlock(12, 23, 10, 20, buffer);
  // The header holds the width in bits, 3 * 8, and then the height in rows.
  EXPECT_EQ(buffer[0], 24);
  EXPECT_EQ(buffer[1], 4);
  auto bytes = std::as_bytes(std::span(buffer)).subspan(4);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(static_cast<int>(bytes[static_cast<size_t>(i)]), i + 1);
  // Pasted one row lower, so row 20 keeps its old pixels while the block's first row replaces row
  // 21.
  PasteBlock(10, 21, buffer);
  EXPECT_EQ(Pixel(10, 20), 1);
  EXPECT_EQ(Pixel(10, 21), 1);
  EXPECT_EQ(Pixel(12, 24), 12);
}

// Rows are moved in pieces chosen by their width: every width class, at the
// screen's edges, moves exactly its block and nothing beside it.
TEST_F(Graphics256, CopyAndPasteMoveEveryWidthExactly) {
  auto screen = pc->video.Pixels256();
  // Neighbours differ by 7 across and 13 down, so a block that is off by one pixel does not match.
  auto pattern = [](int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13 + 1); };
  // Widths of one, and on, below and above multiples of 16, up to the full row; the second left
  // edge puts the block against the right border.
  for (int width : {1, 15, 16, 17, 31, 32, 33, 48, 49, 63, 64, 65, 100, 320}) {
    for (int left : {0, 320 - width}) {
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) screen[static_cast<size_t>(y * 320 + x)] = pattern(x, y);
      // The pixel bytes are rounded up to whole words: a width of 1 gives 5 bytes and needs 3
      // words.
      std::vector<int16_t> buffer(static_cast<size_t>(2 + (width * 5 + 1) / 2), -1);
      auto right = static_cast<int16_t>(left + width - 1);
      CopyBlock(static_cast<int16_t>(left), 10, right, 14, buffer);
      auto bytes = std::as_bytes(std::span(buffer)).subspan(4);
      for (int i = 0; i < width * 5; ++i)
        ASSERT_EQ(static_cast<uint8_t>(bytes[static_cast<size_t>(i)]),
                  pattern(left + i % width, 10 + i / width))
            << width << " at " << left;
      PasteBlock(static_cast<int16_t>(left), 11, buffer);
      for (int y = 9; y <= 16; ++y)
        for (int x = 0; x < 320; ++x) {
          // The block taken from rows 10 to 14 now lies on rows 11 to 15, so inside it each pixel
          // is the one from the row above; rows 9, 10 and 16 are checked for spills.
          bool inside = y >= 11 && y <= 15 && x >= left && x <= right;
          ASSERT_EQ(Pixel(x, y), inside ? pattern(x, y - 1) : pattern(x, y)) << width << " at " << left;
        }
    }
  }
}

// A clear may skip pixels that nothing drew on since the last one: every clear
// after drawing, by ClearScreen or a mode set, leaves every pixel at 0.
TEST(Graphics16, EveryClearAfterDrawingBlanksEveryPixel) {
  BootedMachine pc{FastMachine()};
  auto blank = [&] {
    // The const view keeps the check itself to reading.
    auto pixels = std::as_const(pc->video).Pixels16();
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; });
  };
  auto draw = [] {
    // Drawn at opposite corners of the screen, by a box and by text, so a clear that covers only
    // one area or one kind of drawing is noticed.
    FillBox(600, 400, 639, 479, 3);
    MoveCursor(1.0f, 1.0f);
    WriteText("drawn", false);
  };
  SetScreenMode(0x12);
  EXPECT_TRUE(blank());
  // The second round draws again after a clear, when the record of what was drawn has to start
  // afresh.
  for (int round = 0; round < 2; ++round) {
    draw();
    ASSERT_FALSE(blank());
    ClearScreen();
    EXPECT_TRUE(blank()) << round;
  }
  // A clear with nothing new to blank comes before the drawing, which the mode set must still
  // remove after a visit to another mode.
  ClearScreen();
  draw();
  SetScreenMode(0x13);
  SetScreenMode(0x12);
  EXPECT_TRUE(blank());
}

TEST(Graphics16, LoadsTheStandardColoursAndDrawsTallCells) {
  BootedMachine pc{FastMachine()};
  // Goes through the 256-colour mode first, so the 16 entries have to be loaded by the second
  // switch and are not left from boot.
  SetScreenMode(0x13);
  SetScreenMode(0x12);
  const auto& dac = pc->video.Palette().Entries();
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(dac[static_cast<size_t>(i)], machine::StandardColours()[static_cast<size_t>(i)]);
  SetColour(9);
  // The last cell of 30 rows by 80 columns: with cells 8 wide and 16 high it starts at pixel (632,
  // 464) and ends in the screen's corner.
  MoveCursor(30.0f, 80.0f);
  WriteText("#", false);
  auto glyph = machine::kFont8x16['#'];
  auto pixels = pc->video.Pixels16();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(pixels[static_cast<size_t>((464 + y) * 640 + 632 + x)], (glyph[y] & (0x80 >> x)) ? 9 : 0);
  // Colours stop at 15 here, while the 256-colour mode takes them up to 255.
  EXPECT_EQ(EndOf([] { SetColour(16); }).reason, EndReason::Fatal);
}

}  // namespace
