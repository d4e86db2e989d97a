// Damaged files of every kind end in one of the ways the reader knows, and
// never write a byte outside the screen.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/gif/fixtures.h"
#include "tests/gif/show_run.h"

namespace {

using gif_testing::Shown;

const std::set<std::string> kMessages = {"Not a GIF87a file.", "Bad screen descriptor.",
                                         "Unknown extension type.", "Can't handle local colormaps."};

// Held (the decoder ended by itself), refused with one of the four messages, or
// stopped by the platform's fatal report of an empty data sub-block.
::testing::AssertionResult EndedAsTheReaderKnows(const std::string& file) {
  Shown shown = gif_testing::RunShowGif(file);
  if (!shown.outsideScreenUntouched) return ::testing::AssertionFailure() << "wrote outside the screen";
  if (shown.Returned()) {
    if (shown.seconds < 6.0) return ::testing::AssertionFailure() << "returned without the hold";
    return ::testing::AssertionSuccess();
  }
  const ProgramEnded& end = *shown.end;
  if (end.reason == EndReason::Message && kMessages.contains(end.message))
    return ::testing::AssertionSuccess();
  if (end.reason == EndReason::Fatal && end.message.starts_with("Illegal function call"))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ended with \"" << end.message << "\"";
}

std::vector<std::string> Originals() {
  gifenc::Picture interlaced = gif_testing::Pattern(21, 11, 8);
  interlaced.interlaced = true;
  interlaced.left = 300, interlaced.top = 190;
  interlaced.extensions = {{0xFE, {"note", "more"}}};
  interlaced.subBlockSize = 9;
  gifenc::Picture noTable = gif_testing::Pattern(12, 9, 4);
  noTable.colours.clear();
  return {gif_testing::Encoded(gif_testing::Pattern(16, 10, 16)), gif_testing::Encoded(interlaced),
          gif_testing::Encoded(noTable)};
}

TEST(DamagedFiles, CutAtEveryLength) {
  for (const std::string& original : Originals())
    for (size_t length = 0; length < original.size(); ++length)
      EXPECT_TRUE(EndedAsTheReaderKnows(original.substr(0, length))) << "cut at " << length;
}

// Sizes and positions become huge or negative, codes and lengths go wrong.
TEST(DamagedFiles, BytesChangedAtRandom) {
  std::mt19937 random(12345);
  for (const std::string& original : Originals())
    for (int trial = 0; trial < 400; ++trial) {
      std::string file = original;
      int changes = 1 + trial % 4;
      for (int i = 0; i < changes; ++i)
        file[random() % file.size()] = static_cast<char>(trial % 5 == 0 ? 0xFF : random() % 256);
      EXPECT_TRUE(EndedAsTheReaderKnows(file)) << "trial " << trial;
    }
}

TEST(DamagedFiles, GarbageAfterTheSignature) {
  std::mt19937 random(777);
  for (int trial = 0; trial < 300; ++trial) {
    std::string file = "GIF87a";
    for (size_t i = 0, length = random() % 600; i < length; ++i) file += static_cast<char>(random() % 256);
    if (trial % 2 == 0 && file.size() > 12) file[12] = 0;  // past the screen descriptor more often
    EXPECT_TRUE(EndedAsTheReaderKnows(file)) << "trial " << trial;
  }
}

}  // namespace
