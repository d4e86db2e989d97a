/*
 * Checks the logo from two sides: what DrawLogo leaves in text memory, and whether the operation
 * list logoOps keeps the rules that logo::RuleBreaks tests. The LogoScreen tests read code and
 * attribute pairs from a booted machine and compare them with the art file or with a snapshot
 * taken earlier. The LogoOps tests need no machine: small Breaking functions each spoil a copy of
 * the list, and RuleBreaks must answer with the matching complaint.
 */
#include "intro/logo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "platform/screen.h"
#include "tests/support/booted_machine.h"
#include "tools/logo/logo_grid.h"
#include "tools/logo/logo_rules.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Cell {
  uint8_t code, attribute;
  bool operator==(const Cell&) const = default;
  // GoogleTest calls this when a comparison fails. The int conversion matters because a uint8_t
  // would be streamed as a character.
  friend void PrintTo(const Cell& cell, std::ostream* out) {
    *out << "code " << int{cell.code} << " attribute " << int{cell.attribute};
  }
};

class LogoScreen : public ::testing::Test {
 protected:
  Cell At(int row, int column) {
    auto cells = pc_->video.TextCells();
    // Each cell takes two bytes, code then attribute, so row 3, column 80 is at (2 * 80 + 79) * 2
    // = 478.
    size_t at = static_cast<size_t>(((row - 1) * kColumns + column - 1) * 2);
    return {cells[at], cells[at + 1]};
  }
  std::vector<Cell> Snapshot() {
    std::vector<Cell> cells;
    for (int row = 1; row <= kRows; ++row)
      for (int column = 1; column <= kColumns; ++column) cells.push_back(At(row, column));
    return cells;
  }
  // Something other than the clear's blanks in every cell, the last row too.
  void FillWithJunk() {
    auto cells = pc_->video.TextCells();
    for (size_t i = 0; i < static_cast<size_t>(kRows * kColumns * 2); i += 2) {
      cells[i] = 'X';
      cells[i + 1] = 0x4E;
    }
  }

  testing_support::BootedMachine pc_;
};

// Packs the background into the high four bits: foreground 2 on background 5 gives 0x52.
uint8_t AttributeOf(const logo::ColourPair& pair) {
  return static_cast<uint8_t>(pair.background * 16 + pair.foreground);
}

TEST_F(LogoScreen, DrawLogoShowsTheArtCellForCellOnAClearedScreen) {
  std::ifstream art("intro/logo_art.txt");
  ASSERT_TRUE(art) << "run from the repository root";
  logo::Grid grid = logo::ReadGrid(art);
  // The junk proves the clearing: without it, cells that DrawLogo never touched could pass as
  // blanks.
  FillWithJunk();

  DrawLogo();

  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Cells below the art, right of a short line or without a colour in the grid must be spaces
      // in attribute 0x07. The size checks come first because the grid's lines may be shorter than
      // the screen.
      Cell expected{' ', 0x07};
      auto r = static_cast<size_t>(row - 1), c = static_cast<size_t>(column - 1);
      if (r < grid.size() && c < grid[r].size() && grid[r][c].colour)
        expected = {grid[r][c].code, AttributeOf(*grid[r][c].colour)};
      ASSERT_EQ(At(row, column), expected) << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(grid.size(), 20u);
  EXPECT_EQ(CursorNow().row, 21);
  EXPECT_EQ(CursorNow().column, 1);
  EXPECT_EQ(TextAttribute(), 0x07);
}

// The rules of the text screen that the replay relies on.
TEST_F(LogoScreen, ColourChangesAloneChangeNoCell) {
  FillWithJunk();
  auto before = Snapshot();
  SetColour(8, 1);
  SetColour(std::nullopt, 5);
  // An absent argument keeps the earlier value. The three calls leave foreground 2 and background
  // 5, hence 0x52.
  SetColour(2, std::nullopt);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(TextAttribute(), 0x52);
}

TEST_F(LogoScreen, EmptyWritesAtColumn81ChangeNothingAndTheLineEndComesOnce) {
  MoveCursor(3, 80);
  // Filling column 80 without a line end parks the cursor at column 81 of the same row. An empty
  // write must not wrap it, and the later line end must move it one row, to 4 and not 5.
  WriteText("\xDB", false);
  auto before = Snapshot();

  WriteText("", false);
  EXPECT_EQ(CursorNow().row, 3);
  EXPECT_EQ(CursorNow().column, 81);
  WriteText("", true);
  EXPECT_EQ(CursorNow().row, 4);
  EXPECT_EQ(CursorNow().column, 1);
  EXPECT_EQ(Snapshot(), before);
}

TEST(LogoOps, KeepToTheRulesOfTheLogoScreen) { EXPECT_THAT(logo::RuleBreaks(logoOps), IsEmpty()); }

using Ops = std::vector<LogoOp>;

// Gives the list's size when there is no line end, so a caller that uses the result as an index
// needs a list that has one.
size_t FirstLineEnd(const Ops& ops) {
  for (size_t i = 0; i < ops.size(); ++i)
    if (const auto* write = std::get_if<LogoWrite>(&ops[i]); write && write->lineEnd) return i;
  return ops.size();
}

size_t FirstDrawingWrite(const Ops& ops) {
  for (size_t i = 0; i < ops.size(); ++i)
    if (const auto* write = std::get_if<LogoWrite>(&ops[i]); write && !write->text.empty()) return i;
  return ops.size();
}

using Breaking = std::function<void(Ops&)>;

// The position is looked up when the returned function runs, on the list it is given. The capture
// is by value because the closure outlives this call's parameters. An offset of 0 inserts before
// the operation found and 1 after it; -3 from a line end lands before all four operations of
// kRowEnd.
Breaking InsertAt(size_t (*where)(const Ops&), ptrdiff_t offset, std::vector<LogoOp> added) {
  return [=](Ops& ops) {
    ops.insert(ops.begin() + static_cast<ptrdiff_t>(where(ops)) + offset, added.begin(), added.end());
  };
}
Breaking BeforeFirstDrawing(std::vector<LogoOp> added) {
  return InsertAt(FirstDrawingWrite, 0, std::move(added));
}
Breaking AfterFirstDrawing(std::vector<LogoOp> added) {
  return InsertAt(FirstDrawingWrite, 1, std::move(added));
}
// Before the row end that closes the first row.
Breaking AtFirstRowEnd(std::vector<LogoOp> added) { return InsertAt(FirstLineEnd, -3, std::move(added)); }
Breaking ReplaceFirstDrawing(LogoWrite write) {
  return [=](Ops& ops) { ops[FirstDrawingWrite(ops)] = write; };
}

// Stops at the last operation that is not a colour, so the list must contain one; back() on an
// empty list is undefined.
void DropClosingColours(Ops& ops) {
  while (std::holds_alternative<LogoColour>(ops.back())) ops.pop_back();
}
Breaking EndWith(std::vector<LogoOp> closing) {
  return [=](Ops& ops) {
    DropClosingColours(ops);
    ops.insert(ops.end(), closing.begin(), closing.end());
  };
}

const std::vector<LogoOp> kRowEnd = {LogoWrite{"", false}, LogoColumn{1}, LogoWrite{"", false},
                                     LogoWrite{"", true}};

// The logo's 20 rows and these four make the 24 line ends named in the complaint. The final
// operation restores a closing colour group, so that the count is what gets tested.
std::vector<LogoOp> FourMoreRowsThen(LogoOp last) {
  std::vector<LogoOp> ops;
  for (int i = 0; i < 4; ++i) ops.insert(ops.end(), kRowEnd.begin(), kRowEnd.end());
  ops.push_back(last);
  return ops;
}

struct BrokenList {
  const char* fault;
  Breaking breakIt;
  const char* complaint;
};

// Each entry pairs one change with a part of the complaint it must cause. For the run past column
// 80, four characters from column 78 would fill 78 to 81. For the row end without its move, the
// operation two before the line end is LogoColumn{1}.
const BrokenList kBrokenLists[] = {
    {"no clear first", [](Ops& ops) { ops.erase(ops.begin()); }, "does not begin with the clear"},
    {"no opening colours", [](Ops& ops) { ops.erase(ops.begin() + 1); }, "opening colour group"},
    {"a second clear", BeforeFirstDrawing({LogoClear{}}), "a clear inside"},
    {"blinking", BeforeFirstDrawing({LogoColour{17, {}}}), "blinking"},
    {"bright background", BeforeFirstDrawing({LogoColour{8, 9}}), "bright"},
    {"red", BeforeFirstDrawing({LogoColour{4, 0}}), "colour pair 4 on 0"},
    {"blue on grey", BeforeFirstDrawing({LogoColour{1, 7}}), "colour pair 1 on 7"},
    {"box drawing", ReplaceFirstDrawing({"\xC4", false}), "glyph 196"},
    {"control code", ReplaceFirstDrawing({"\x07", false}), "glyph 7"},
    {"17 characters",
     ReplaceFirstDrawing({"\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB", false}),
     "more than 16"},
    {"five-letter tag", AfterFirstDrawing({LogoWrite{"VORL!", false}}), "more than four"},
    {"tag in two writes", AfterFirstDrawing({LogoWrite{"x", false}, LogoWrite{"y", false}}), "split"},
    {"run past column 80", AtFirstRowEnd({LogoColumn{78}, LogoWrite{"\xDB\xDB\xDB\xDB", false}}),
     "crosses column 80"},
    {"column move back", AfterFirstDrawing({LogoColumn{2}}), "does not go forward"},
    {"column 81", AtFirstRowEnd({LogoColumn{81}}), "off the row"},
    {"a line end inside a row", AfterFirstDrawing({LogoWrite{"", true}}), "does not close with the row end"},
    {"row end without its move",
     [](Ops& ops) { ops.erase(ops.begin() + static_cast<ptrdiff_t>(FirstLineEnd(ops)) - 2); },
     "does not close with the row end"},
    {"24 line ends", EndWith(FourMoreRowsThen(LogoColour{7, 0})), "24 line ends"},
    {"no closing colours", DropClosingColours, "closing colour group"},
    {"closing on blue", EndWith({LogoColour{1, 0}}), "closing colour group"},
    {"a last row left open", EndWith({LogoWrite{"\xDB", false}, LogoColour{7, 0}}),
     "last row does not close"},
};

TEST(LogoOps, AListThatBreaksARuleIsRefused) {
  for (const auto& broken : kBrokenLists) {
    // A fresh copy for each entry keeps one fault from reaching the next. One change may break
    // several rules, so the expected complaint only has to be among those returned.
    Ops ops(logoOps.begin(), logoOps.end());
    broken.breakIt(ops);
    EXPECT_THAT(logo::RuleBreaks(ops), Contains(HasSubstr(broken.complaint))) << broken.fault;
  }
}

}  // namespace
