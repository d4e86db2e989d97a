/*
 * Tests the converter that turns text art, glyphs beside their colour letters, into a list of
 * drawing operations. GridOf parses art from a string, BuildOps makes the list and OpsSource
 * prints it as C++ source. The tests compare a whole list, check the printed text and make sure
 * that bad art is refused with a line number and a reason.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "tools/logo/logo_build.h"
#include "tools/logo/logo_grid.h"
#include "tools/logo/logo_rules.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

logo::Grid GridOf(const std::string& art) {
  std::istringstream in(art);
  return logo::ReadGrid(in);
}

// Takes a string because the block glyphs are several bytes long in UTF-8.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(LogoConverter, TurnsRowsIntoColumnMovesRunsAndRowEnds) {
  logo::Grid grid = GridOf(
      "# a comment\n"
      "|  ██▀|  bbB|\n"
      "|||\n"
      "|▄" +
      Repeat("█", 18) + "|d" + Repeat("b", 18) +
      "|\n"
      "|" +
      Repeat(" ", 79) + "█|" + Repeat(" ", 79) + "b|\n");
  logo::OpList list = logo::BuildOps(grid);

  const std::string sixteen(16, '\xDB');
  // Closes each row of the art, including the empty one.
  const LogoOp rowEnd[] = {LogoWrite{"", false}, LogoColumn{1}, LogoWrite{"", false}, LogoWrite{"", true}};
  std::vector<LogoOp> expected = {LogoClear{}, LogoColour{7, 0}};
  auto add = [&](std::initializer_list<LogoOp> ops) { expected.insert(expected.end(), ops); };
  auto endRow = [&] { expected.insert(expected.end(), std::begin(rowEnd), std::end(rowEnd)); };
  // Two blanks become a move to column 3. An empty colour half means that it stays as it was, so
  // {1, {}} changes just the foreground.
  add({LogoColumn{3}, LogoColour{1, {}}, LogoWrite{"\xDB\xDB", false}, LogoColour{8, 1},
       LogoWrite{"\xDF", false}});
  endRow();
  // The second call is for the empty row "|||".
  endRow();
  // The foreground is still 8 from the first row, so just the background is set. The 18 full
  // blocks are split into 16 and 2.
  add({LogoColour{{}, 0}, LogoWrite{"\xDC", false}, LogoColour{1, {}}, LogoWrite{sixteen, false},
       LogoWrite{"\xDB\xDB", false}});
  endRow();
  // No colour operation here: foreground 1 is still in force from the row before.
  add({LogoColumn{80}, LogoWrite{"\xDB", false}});
  endRow();
  add({LogoColour{7, 0}});

  EXPECT_THAT(list.ops, ElementsAreArray(expected));
  EXPECT_THAT(logo::RuleBreaks(list.ops), IsEmpty());
}

TEST(LogoConverter, WritesTheListAsSourceOneOperationALine) {
  // The printed literal is split after \xDF because the A that follows would otherwise be read as
  // another hex digit. The quote is written as \x22.
  std::string source = logo::OpsSource(logo::BuildOps(GridOf("|\u2580A\"|WWW|\n")));
  EXPECT_THAT(source, HasSubstr("    LogoColour{7, 0},\n"
                                "    // row 1\n"
                                "    LogoColour{8, 7},\n"
                                "    LogoWrite{\"\\xDF\" \"A\\x22\", false},\n"
                                "    LogoWrite{\"\", false},\n"
                                "    LogoColumn{1},\n"));
  EXPECT_THAT(source, HasSubstr("const std::span<const LogoOp> logoOps{kLogoOps};"));
}

struct BadArt {
  std::string art;
  const char* complaint;
};

TEST(LogoConverter, RefusesArtItCannotDraw) {
  // The size cases go one past their limits: 81 columns and 24 rows.
  const BadArt cases[] = {
      {"|ab|b|\n", "equal width"},
      {"|\u2500|b|\n", "U+2500 is not in the legend"},
      {"|\u2588|x|\n", "colour not in the legend"},
      {"|\u2588| |\n", "a glyph but no colour"},
      {"|\xC3|b|\n", "not UTF-8"},
      {"\u2588|b|\n", "starts with |"},
      {"|" + Repeat(" ", 81) + "|" + Repeat(" ", 81) + "|\n", "wider than 80"},
      {Repeat("|||\n", 24), "more than 23 rows"},
  };
  for (const auto& bad : cases) {
    try {
      // The comment line in front puts the bad art on the second line of input.
      GridOf("# first line\n" + bad.art);
      ADD_FAILURE() << "took " << bad.art;
    } catch (const std::runtime_error& fault) {
      EXPECT_THAT(fault.what(), HasSubstr("line ")) << bad.art;
      EXPECT_THAT(fault.what(), HasSubstr(bad.complaint)) << bad.art;
    }
  }
}

}  // namespace
