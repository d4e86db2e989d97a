/*
 * Runs GIF bytes through RunShowGif and checks what is left behind: the screen, the DAC, the port
 * writes, the elapsed time and the way the run ended. Malformed files come from a table that feeds
 * one parameterized test, which also requires that nothing but the message was drawn. The
 * remaining tests mostly start from one small valid picture, change a single property and compare
 * the result with an unchanged run or with values worked out from the picture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/gif/fixtures.h"
#include "tests/gif/show_run.h"

namespace {

using gif_testing::Encoded;
using gif_testing::RunShowGif;
using gif_testing::Shown;

// Once the write index is set, three bytes to the data port fill one entry and the VGA moves on to
// the next by itself.
constexpr uint16_t kDacWriteIndex = 0x3C8, kDacData = 0x3C9;

// 6 x 3 pixels in 4 colours: small enough to read in a test, big enough to draw something.
gifenc::Picture Small() { return gif_testing::Pattern(6, 3, 4); }

// The range starts at 3C7h because the reader's palette output begins with a write to that port,
// before the index and data ports.
bool DacWasWritten(const Shown& shown) {
  return std::ranges::any_of(shown.portWrites, [](const gif_testing::PortWrite& write) {
    return write.port >= 0x3C7 && write.port <= kDacData;
  });
}

// The message stands in the top text row, white on black, and the rest of the
// cleared screen is black: nothing of the picture was drawn.
void ExpectOnlyTheMessage(const Shown& shown) {
  // The first 8 * 320 = 2560 bytes are the eight pixel rows of the top text line; everything after
  // them has to be black.
  EXPECT_TRUE(
      std::all_of(shown.screen.begin() + 8 * 320, shown.screen.end(), [](uint8_t p) { return p == 0; }));
  auto topRow = std::span(shown.screen).first(8 * 320);
  EXPECT_TRUE(std::ranges::all_of(topRow, [](uint8_t p) { return p == 0 || p == 15; }));
  // Without this check a wholly black top row, with no message at all, would pass the line above.
  EXPECT_TRUE(std::ranges::find(topRow, 15) != topRow.end());
  EXPECT_FALSE(DacWasWritten(shown));
}

// One damaged or unsupported file with the message it must end in. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct Refusal {
  const char* name;
  std::string file;
  const char* message;
};

// Googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

std::string ValidFile() { return Encoded(Small()); }

// Works on its own copy, so the caller's string stays whole; `at` must lie inside the file.
std::string WithByte(std::string file, size_t at, char value) {
  file[at] = value;
  return file;
}

std::vector<Refusal> Refusals() {
  std::string valid = ValidFile();
  // 6 + 7 + 12 = 25 bytes, so whatever is appended to it stands where the first introducer
  // belongs.
  std::string header = valid.substr(0, 13 + 3 * 4);  // signature, screen descriptor, 4-colour table
  gifenc::Picture local = Small();
  local.localColours = gif_testing::Colours(4);
  // The extension case passes its length, 6, because the literal holds a zero byte that would
  // otherwise end the string before the ';'. EndsInTable keeps 18 bytes: the 13 before the table,
  // one whole colour and two bytes of the next. A file that stops early but after a good signature
  // is expected to fail at the introducer, not at the screen descriptor.
  return {
      {"LaterVersion", "GIF89a" + valid.substr(6), "Not a GIF87a file."},
      {"LowerCase", "gif87a" + valid.substr(6), "Not a GIF87a file."},
      {"Garbage", "\x89PNG\r\n\x1a\n" + valid.substr(8), "Not a GIF87a file."},
      {"EmptyFile", "", "Not a GIF87a file."},
      {"ShortSignature", "GIF87", "Not a GIF87a file."},
      {"ReservedByteSet", WithByte(valid, 12, 1), "Bad screen descriptor."},
      {"ReservedByteHigh", WithByte(valid, 12, '\x80'), "Bad screen descriptor."},
      {"TrailerBeforeImage", header + ";", "Unknown extension type."},
      {"OtherIntroducer", header + "*", "Unknown extension type."},
      {"IntroducerAfterExtension", header + std::string("!\xF9\x01\x05\0;", 6), "Unknown extension type."},
      {"EndsAfterSignature", "GIF87a", "Unknown extension type."},
      {"EndsInTable", header.substr(0, 18), "Unknown extension type."},
      {"LocalColourTable", Encoded(local), "Can't handle local colormaps."},
  };
}

class RefusedFiles : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedFiles, EndWithTheirMessageBeforeAnyDrawing) {
  Shown shown = RunShowGif(GetParam().file);
  // The checks below dereference `end`, so a run that returned normally must stop the test here.
  ASSERT_TRUE(shown.end);
  EXPECT_EQ(shown.end->reason, EndReason::Message);
  EXPECT_EQ(shown.end->HostStatus(), 1);
  EXPECT_EQ(shown.end->message, GetParam().message);
  ExpectOnlyTheMessage(shown);
}

INSTANTIATE_TEST_SUITE_P(GifReader, RefusedFiles, testing::ValuesIn(Refusals()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GifReader, MissingFileIsLeftBehindEmptyAndRefused) {
  // No file exists before this run. Afterwards there is one of size 0, and the message is the same
  // as for a file that was empty from the start.
  Shown shown = RunShowGif(std::nullopt);
  ASSERT_TRUE(shown.end);
  EXPECT_EQ(shown.end->message, "Not a GIF87a file.");
  EXPECT_EQ(shown.fileSizeAfter, 0u);
}

TEST(GifReader, AcceptedPictureIsHeldSixSecondsAndReturns) {
  Shown shown = RunShowGif(ValidFile());
  EXPECT_TRUE(shown.Returned());
  EXPECT_GE(shown.seconds, 6.0);
  // The upper bound leaves 0.2 seconds for everything besides the hold.
  EXPECT_LT(shown.seconds, 6.2);
}

// Extensions of any label and shape are skipped unread, one after another.
TEST(GifReader, ExtensionsBeforeTheImageChangeNothing) {
  Shown plain = RunShowGif(ValidFile());
  gifenc::Picture picture = Small();
  // The labels 2Ch and 21h and the ',', ';' and '!' payloads equal bytes that mean something
  // between blocks, so a reader that looked inside an extension would go astray. The list also
  // covers an extension with no sub-blocks and two sub-blocks of the largest length, 255.
  picture.extensions = {{0xF9, {}},
                        {0xFE, {std::string(255, 'c'), std::string(255, 'd'), "e"}},
                        {0x2C, {","}},
                        {0x00, {std::string(1, '\0'), std::string(7, ';')}},
                        {0x21, {"!"}}};
  Shown shown = RunShowGif(Encoded(picture));
  EXPECT_TRUE(shown.Returned());
  EXPECT_EQ(shown.screen, plain.screen);
  EXPECT_EQ(shown.dac, plain.dac);
}

TEST(GifReader, LogicalScreenSizeHasNoEffect) {
  gifenc::Picture picture = Small();
  // The image covers columns 100 to 105, outside the 1 x 1 logical screen used below, so cutting
  // to that screen would make it vanish.
  picture.left = 100;
  picture.screenWidth = 640, picture.screenHeight = 480;
  Shown large = RunShowGif(Encoded(picture));
  picture.screenWidth = 320, picture.screenHeight = 200;
  Shown exact = RunShowGif(Encoded(picture));
  picture.screenWidth = 1, picture.screenHeight = 1;
  Shown tiny = RunShowGif(Encoded(picture));
  EXPECT_EQ(large.screen, exact.screen);
  EXPECT_EQ(tiny.screen, exact.screen);
}

// The palette goes out as 3C7h <- 0, 3C8h <- 0, then the table's bytes / 4 in file order.
TEST(GifReader, SixteenColourTableFillsTheFirstSixteenDacEntries) {
  gifenc::Picture picture = gif_testing::Pattern(8, 8, 16);
  // These values sit on both sides of a step of 4: 255 and 252 give 63, 251 gives 62, 4 and 7 give
  // 1, and 3 gives 0. Rounding instead of truncating would change some of them.
  picture.colours[0] = {255, 3, 4};
  picture.colours[15] = {252, 251, 7};
  Shown shown = RunShowGif(Encoded(picture));
  ASSERT_TRUE(shown.Returned());
  std::vector<gif_testing::PortWrite> expected = {{0x3C7, 0}, {kDacWriteIndex, 0}};
  for (const gifenc::Colour& c : picture.colours)
    for (uint8_t component : {c.r, c.g, c.b})
      expected.push_back({kDacData, static_cast<uint8_t>(component / 4)});
  EXPECT_EQ(shown.portWrites, expected);
  EXPECT_EQ(shown.dac[0], (machine::Rgb6{63, 0, 1}));
  EXPECT_EQ(shown.dac[15], (machine::Rgb6{63, 62, 1}));
  // A 16-colour table must leave entries 16 to 255 as they were before the run.
  EXPECT_TRUE(std::equal(shown.dac.begin() + 16, shown.dac.end(), gif_testing::DefaultDac().begin() + 16));
}

TEST(GifReader, FullTableFillsTheWholeDac) {
  gifenc::Picture picture = gif_testing::Pattern(16, 16, 256);
  Shown shown = RunShowGif(Encoded(picture));
  ASSERT_TRUE(shown.Returned());
  // Two index writes, then 256 entries of three components each.
  EXPECT_EQ(shown.portWrites.size(), 2u + 768u);
  for (size_t entry = 0; entry < 256; ++entry) {
    const gifenc::Colour& c = picture.colours[entry];
    EXPECT_EQ(shown.dac[entry], (machine::Rgb6{static_cast<uint8_t>(c.r / 4), static_cast<uint8_t>(c.g / 4),
                                               static_cast<uint8_t>(c.b / 4)}));
  }
}

// Without a global table the raster follows the screen descriptor's introducer directly.
TEST(GifReader, NoGlobalTableWritesNoDacPort) {
  gifenc::Picture picture = Small();
  // Pattern has already set the minimum code size, so dropping the table leaves the raster codes
  // as they were.
  picture.colours.clear();
  Shown without = RunShowGif(Encoded(picture));
  Shown with = RunShowGif(ValidFile());
  ASSERT_TRUE(without.Returned());
  EXPECT_FALSE(DacWasWritten(without));
  EXPECT_EQ(without.dac, gif_testing::DefaultDac());
  // The screen holds colour indices, not colours, so it matches even though the two palettes
  // differ.
  EXPECT_EQ(without.screen, with.screen);
}

TEST(GifReader, BackgroundIndexFillsTheScreenAroundTheImage) {
  gifenc::Picture picture = Small();
  picture.background = 200;
  picture.left = 10, picture.top = 20;
  Shown shown = RunShowGif(Encoded(picture));
  // The picture uses only indices 0 to 3, so each 200 on the screen comes from the background:
  // 64000 - 18 = 63982 pixels.
  EXPECT_EQ(std::ranges::count(shown.screen, 200), 64000 - 6 * 3);
  EXPECT_EQ(shown.Pixel(10, 20), picture.pixels[0]);
  // The bottom right corner is column 5 of row 2, which is pixel 2 * 6 + 5 = 17.
  EXPECT_EQ(shown.Pixel(15, 22), picture.pixels[17]);
}

}  // namespace
