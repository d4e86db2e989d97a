#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/gif/fixtures.h"
#include "tests/gif/giflib_decode.h"
#include "tests/gif/show_run.h"

namespace {

using gif_testing::Encoded;
using gif_testing::RunShowGif;
using gif_testing::Shown;
using gif_testing::WithCodes;
using C = gifenc::Code;

constexpr uint8_t kBackground = 9;

std::vector<uint8_t> Row(const Shown& shown, int y, int from, int count) {
  auto start = shown.screen.begin() + y * 320 + from;
  return {start, start + count};
}

size_t CountOf(const Shown& shown, uint8_t value) {
  return static_cast<size_t>(std::ranges::count(shown.screen, value));
}

// Ended by the decoder itself (end code, past the bottom, or a code it cannot
// follow): the picture is held and ShowGif returns.
void ExpectHeld(const Shown& shown) {
  ASSERT_TRUE(shown.Returned()) << shown.end->message;
  EXPECT_GE(shown.seconds, 6.0);
  EXPECT_TRUE(shown.outsideScreenUntouched);
}

gifenc::Picture OnBackground(gifenc::Picture picture) {
  picture.background = kBackground;
  return picture;
}

// Minimum code size 2: clear 4, end 5, first entry 6, 3-bit codes until entry 7 is made.
TEST(LzwRaster, SmallestCodeSizeWithACodeForTheEntryAboutToBeMade) {
  std::vector<C> codes = {
      {4, 3},  // clear
      {1, 3},  // 1
      {2, 3},  // 2, entry 6 = 1 2
      {6, 3},  // 1 2, entry 7 = 2 1; next code 4 bits
      {7, 4},  // 2 1, entry 8 = 1 2 2
      {9, 4},  // the next entry itself: 2 1 + its first pixel 2, entry 9 = 2 1 2
      {5, 4},  // end
  };
  Shown shown = RunShowGif(Encoded(OnBackground(WithCodes(9, 1, 2, codes))));
  ExpectHeld(shown);
  EXPECT_EQ(Row(shown, 0, 0, 10), (std::vector<uint8_t>{1, 2, 1, 2, 2, 1, 2, 1, 2, kBackground}));
}

// 9-bit codes until entry 511 is made, then 10, 11 and 12 bits after entries 1023
// and 2047; after entry 4095 codes stay 12 bits and define nothing.
TEST(LzwRaster, CodesWidenAfterEntries511And1023And2047AndStayAt12WhenFull) {
  std::vector<C> codes = {{256, 9}};
  std::vector<uint8_t> pixels;
  auto literals = [&](int count, uint8_t width) {
    for (int i = 0; i < count; ++i) {
      auto value = static_cast<uint8_t>((pixels.size() * 7 + pixels.size() / 256) % 256);
      pixels.push_back(value);
      codes.push_back({value, width});
    }
  };
  literals(255, 9);   // the first defines nothing, the rest entries 258..511
  literals(512, 10);  // entries 512..1023
  literals(1024, 11);
  literals(2048, 12);  // up to entry 4095
  literals(321, 12);   // a full dictionary, no clear code
  codes.push_back({257, 12});
  gifenc::Picture picture = WithCodes(320, 13, 8, codes);
  Shown shown = RunShowGif(Encoded(picture));
  ExpectHeld(shown);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), shown.screen.begin()));
  EXPECT_EQ(gif_testing::DecodeWithGiflib(Encoded(picture)).pixels, pixels);
}

// A code above the next entry ends the decoding at once: what is drawn stays.
TEST(LzwRaster, CodeAboveTheNextEntryEndsSilently) {
  // clear, 1, 2 (entry 6), 0 (entry 7; 4 bits from here), then 9 while the next entry is 8
  std::vector<C> codes = {{4, 3}, {1, 3}, {2, 3}, {0, 3}, {9, 4}, {3, 4}, {3, 4}, {5, 4}};
  Shown shown = RunShowGif(Encoded(OnBackground(WithCodes(6, 1, 2, codes))));
  ExpectHeld(shown);
  EXPECT_EQ(Row(shown, 0, 0, 6), (std::vector<uint8_t>{1, 2, 0, kBackground, kBackground, kBackground}));
}

// The first code after a clear code is taken untested, so damage can make
// entries that lead back to each other: such a chain ends the decoding too.
TEST(LzwRaster, LoopingDictionaryChainEndsSilently) {
  std::vector<C> codes = {
      {4, 3},  // clear
      {7, 3},  // taken as a pixel of value 7; entry 6 will extend code 7
      {6, 3},  // 0 0 7; entry 6 = 7 + 0
      {7, 3},  // the next entry: 0 0 0 0; entry 7 = 6 + 0, so 6 and 7 lead to each other
      {6, 4},  // a chain without end
      {1, 4}, {5, 4},
  };
  Shown shown = RunShowGif(Encoded(OnBackground(WithCodes(40, 1, 2, codes))));
  ExpectHeld(shown);
  EXPECT_EQ(Row(shown, 0, 0, 9), (std::vector<uint8_t>{7, 0, 0, 7, 0, 0, 0, 0, kBackground}));
  EXPECT_EQ(CountOf(shown, kBackground), 64000u - 8);
}

// No end code and nothing after the data: a code more would need another sub-block.
// Also where row 199 ends off the screen, on an image wider than it.
TEST(LzwRaster, FullScreenImageEndsAfterItsLastRowWithoutTheEndCode) {
  for (uint16_t width : {uint16_t{320}, uint16_t{1000}}) {
    gifenc::Picture picture = gif_testing::Pattern(width, 200, 256);
    std::vector<C> codes = gif_testing::LiteralCodes(picture.pixels, 8, 200);
    std::string file = Encoded(WithCodes(width, 200, 8, codes));
    file.resize(file.size() - 2);  // the data block terminator and the trailer
    Shown shown = RunShowGif(file);
    ExpectHeld(shown);
    std::vector<uint8_t> shownPart;
    for (size_t row = 0; row < 200; ++row)
      shownPart.insert(shownPart.end(), picture.pixels.begin() + static_cast<ptrdiff_t>(row * width),
                       picture.pixels.begin() + static_cast<ptrdiff_t>(row * width + 320));
    EXPECT_EQ(shown.screen, shownPart) << "width " << width;
  }
}

TEST(LzwRaster, ClearFollowedByEndCodeWritesTheEndCodeAsOnePixel) {
  std::vector<C> codes = {{4, 3}, {3, 3}, {4, 3}, {5, 3}, {1, 3}};
  Shown shown = RunShowGif(Encoded(OnBackground(WithCodes(4, 1, 2, codes))));
  ExpectHeld(shown);
  EXPECT_EQ(Row(shown, 0, 0, 3), (std::vector<uint8_t>{3, 5, kBackground}));
}

// Only the first pass of an interlaced image reaches row 200 before it ends.
TEST(LzwRaster, TallInterlacedImageShowsOnlyItsFirstPass) {
  gifenc::Picture picture = gif_testing::Pattern(320, 240, 16);
  picture.interlaced = true;
  picture.background = 200;
  Shown shown = RunShowGif(Encoded(picture));
  ExpectHeld(shown);
  for (int y = 0; y < 200; ++y) {
    auto row = Row(shown, y, 0, 320);
    if (y % 8 == 0) {
      EXPECT_TRUE(std::equal(row.begin(), row.end(), picture.pixels.begin() + y * 320)) << "row " << y;
    } else {
      EXPECT_EQ(std::ranges::count(row, 200), 320) << "row " << y;
    }
  }
}

// An interlaced image of fewer than 5 rows has empty passes; a row that would land
// on the start of one, below the image, is dropped.
TEST(LzwRaster, ShortInterlacedImagesDropRowsBelowThemselves) {
  struct Case {
    uint16_t height;
    std::vector<int> shownRows;  // image row drawn on each screen row 0..7, -1 for none
  };
  // Stored rows: 1: r0; 2: r0 r1; 3: r0 r2 r1; 4: r0 r2 r1 r3. Rows are placed at
  // top, top + 4 (dropped), top + 2 (dropped unless inside), top + 1, ...
  for (const Case& c : std::vector<Case>{{1, {0, -1, -1, -1, -1, -1, -1, -1}},
                                         {2, {0, -1, -1, -1, -1, -1, -1, -1}},
                                         {3, {0, -1, 1, -1, -1, -1, -1, -1}},
                                         {4, {0, 3, 1, -1, -1, -1, -1, -1}},
                                         {5, {0, 1, 2, 3, 4, -1, -1, -1}}}) {
    gifenc::Picture picture = gif_testing::Pattern(8, c.height, 16);
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(i / 8 + 1);
    picture.interlaced = true;
    picture.top = 10;
    picture.background = kBackground;
    Shown shown = RunShowGif(Encoded(picture));
    ExpectHeld(shown);
    for (int y = 0; y < 8; ++y) {
      int expected = c.shownRows[static_cast<size_t>(y)];
      auto value = static_cast<uint8_t>(expected < 0 ? kBackground : expected + 1);
      EXPECT_EQ(Row(shown, 10 + y, 0, 8), std::vector<uint8_t>(8, value))
          << "height " << c.height << " row " << y;
    }
    EXPECT_EQ(CountOf(shown, kBackground), 64000u - 8u * static_cast<size_t>(std::ranges::count_if(
                                                             c.shownRows, [](int r) { return r >= 0; })));
  }
}

// Positions and sizes the descriptor holds as 32768 or more are negative.
TEST(LzwRaster, PixelsOffTheScreenAreDropped) {
  struct Case {
    const char* name;
    int16_t left, top;
    uint16_t width, height;
  };
  for (const Case& c : std::vector<Case>{{"above and left", -7, -5, 20, 12},
                                         {"from row 200", 3, 200, 10, 10},
                                         {"far below", 0, 30000, 50, 3},
                                         {"far left", -32768, 10, 40, 3},
                                         {"past the right", 310, 195, 30, 30},
                                         {"past column 32767", 300, 5, 32767, 3}}) {
    gifenc::Picture picture = OnBackground(gif_testing::Pattern(c.width, c.height, 8));
    picture.left = c.left, picture.top = c.top;
    std::string file = Encoded(picture);
    Shown shown = RunShowGif(file);
    ExpectHeld(shown);
    EXPECT_EQ(shown.screen, gif_testing::ExpectedScreen(gif_testing::DecodeWithGiflib(file))) << c.name;
  }
}

// An image of no columns would never end a row, and codes of 13 bits or more
// would index past the tables: the background is shown and held, nothing more.
TEST(LzwRaster, UndrawableImagesShowOnlyTheBackground) {
  gifenc::Picture wide = OnBackground(gif_testing::Pattern(4, 4, 4));
  std::vector<std::string> files;
  for (int width : {0, 32768, 65535}) {
    gifenc::Picture picture = wide;
    picture.width = static_cast<uint16_t>(width);
    picture.pixels.assign(static_cast<size_t>(width) * 4, 0);
    picture.rawCodes = gifenc::EncodeCodes(wide.pixels, wide.lzw);
    files.push_back(Encoded(picture));
  }
  for (int minimumCodeSize : {12, 13, 255}) {
    std::string file = Encoded(wide);
    file[13 + 12 + 10] = static_cast<char>(minimumCodeSize);
    files.push_back(file);
  }
  for (const std::string& file : files) {
    Shown shown = RunShowGif(file);
    ExpectHeld(shown);
    EXPECT_EQ(CountOf(shown, kBackground), 64000u);
    EXPECT_EQ(shown.dac[1], (machine::Rgb6{254 / 4, 40 / 4, static_cast<uint8_t>((91 ^ 0x55) / 4)}));
  }
}

// A data sub-block of length 0 while codes are still wanted, the end of the file
// among them, is the platform's fatal error.
TEST(LzwRaster, EmptySubBlockInsideTheRasterIsFatal) {
  std::string whole = Encoded(gif_testing::Pattern(30, 20, 16));
  size_t rasterStart = 13 + 48 + 10 + 1;
  for (std::string file : {whole.substr(0, rasterStart) + std::string(1, '\0'), whole.substr(0, rasterStart),
                           whole.substr(0, rasterStart + 1 + 40)}) {
    Shown shown = RunShowGif(file);
    ASSERT_TRUE(shown.end);
    EXPECT_EQ(shown.end->reason, EndReason::Fatal);
    EXPECT_EQ(shown.end->HostStatus(), 2);
    EXPECT_TRUE(shown.end->message.starts_with("Illegal function call")) << shown.end->message;
  }
}

}  // namespace
