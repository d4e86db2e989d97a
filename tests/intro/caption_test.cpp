/*
 * Runs TypeCaption on a simulated machine and judges it by the pixels in video memory, the time
 * used on the machine's clock and the cursor. CellColour reduces an 8x8 cell to one colour for the
 * two tests in mode 0x13, while the mode 0x12 test compares cells with the font bitmap. Each test
 * sets the screen mode before it types, since the pixel arithmetic depends on it.
 */
#include "intro/caption.h"

#include <gtest/gtest.h>

#include "platform/machine/font.h"
#include "platform/screen.h"
#include "tests/support/booted_machine.h"

namespace {

using testing_support::BootedMachine;
using testing_support::FastMachine;

// The colour of the glyph in text cell (row, column) of the 320x200 screen, 0 if blank.
int CellColour(machine::Machine& pc, int row, int column) {
  auto pixels = pc.video.Pixels256();
  // Rows and columns count from 1, so cell (5, 3) starts at pixel row 32, pixel column 16. The
  // first nonzero pixel decides, so the answer describes the whole glyph only when it has a single
  // colour.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (uint8_t p = pixels[static_cast<size_t>(((row - 1) * 8 + y) * 320 + (column - 1) * 8 + x)]) return p;
  return 0;
}

TEST(TypeCaption, TwoColourTrailFollowsTheNewestLetter) {
  BootedMachine pc{machine::MachineConfig{}};
  SetScreenMode(0x13);
  std::vector<std::string> seen;
  // Sample the screen at every tick while the caption is typed.
  std::function<void()> sample = [&] {
    std::string colours;
    for (int column = 3; column <= 5; ++column)
      colours += static_cast<char>('0' + CellColour(*pc, 5, column));
    // Equal neighbours are dropped, so the list holds colour changes, not ticks. "170" means A in
    // 1, B in 7 and C still blank.
    if (seen.empty() || seen.back() != colours) seen.push_back(colours);
    pc->clock.Schedule(pc->timeOfDay.NextTick() + machine::Nanos{1'000'000}, sample);
  };
  pc->clock.Schedule(pc->timeOfDay.NextTick() + machine::Nanos{1'000'000}, sample);
  TypeCaption("ABC", 3.0f, 5.0f, 0.00999999977648258, 7, 1, 9);
  sample();
  EXPECT_EQ(seen, (std::vector<std::string>{"000", "700", "170", "917", "999"}));
  EXPECT_EQ(GraphicsForeground(), 9);
  EXPECT_EQ(CursorNow().row, 6);
  EXPECT_EQ(CursorNow().column, 1);
}

TEST(TypeCaption, LastsATickPerPassAndLeavesOnlyItsLettersAndTheCursorBelow) {
  struct Case {
    std::string text;
    int column, row;
    int passes;  // one per letter and two for the trail
    double tolerance;
  };
  const Case cases[] = {
      {" PRESENTS ", 15, 6, 12, 0.03},
      {"", 4, 7, 2, 0.01},
  };
  for (const Case& c : cases) {
    BootedMachine pc{machine::MachineConfig{}};
    SetScreenMode(0x13);
    // Starting right on a tick makes the passes whole ticks: 10 characters and 2 for the trail
    // take 12 x 0.0549 = 0.659 seconds.
    pc->clock.AdvanceTo(pc->timeOfDay.NextTick());
    machine::Nanos begin = pc->clock.Now();
    TypeCaption(c.text, static_cast<float>(c.column), static_cast<float>(c.row), 0.00999999977648258, 7, 1,
                9);
    EXPECT_NEAR(machine::ToSeconds(pc->clock.Now() - begin), c.passes * 65536.0 / 1193182.0, c.tolerance)
        << "'" << c.text << "'";
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 40; ++column) {
        size_t at = static_cast<size_t>(column - c.column);
        bool letter = row == c.row && column >= c.column && at < c.text.size() && c.text[at] != ' ';
        ASSERT_EQ(CellColour(*pc, row, column), letter ? 9 : 0)
            << "'" << c.text << "' " << row << "," << column;
      }
    EXPECT_EQ(CursorNow().row, c.row + 1) << "'" << c.text << "'";
    EXPECT_EQ(CursorNow().column, 1) << "'" << c.text << "'";
  }
}

TEST(TypeCaption, TypingOverAnOlderCaptionReplacesItCellByCell) {
  BootedMachine pc{FastMachine()};
  SetScreenMode(0x12);
  TypeCaption("JOIN VORL TAVLON NEEDS YOU!", 8.0f, 4.0f, 0.01, 7, 1, 9);
  TypeCaption("abc", 8.0f, 4.0f, 0.01, 7, 1, 9);
  auto pixels = pc->video.Pixels16();
  // Row 4 of 16-line cells starts at pixel row 48. Every pixel must agree with its font bit,
  // leftmost bit first, so remains of an older letter fail too.
  auto cellHas = [&](int column, uint8_t code) {
    auto glyph = machine::kFont8x16[code];
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        if ((pixels[static_cast<size_t>((48 + y) * 640 + (column - 1) * 8 + x)] != 0) !=
            ((glyph[y] & (0x80 >> x)) != 0))
          return false;
    return true;
  };
  EXPECT_TRUE(cellHas(8, 'a'));
  EXPECT_TRUE(cellHas(10, 'c'));
  EXPECT_TRUE(cellHas(11, 'N'));  // beyond the new caption the older text stays
}

}  // namespace
