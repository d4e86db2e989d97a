// The picture's place in an output and its sharp scaling there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "host/view/sharp_scaler.h"
#include "host/view/view_geometry.h"

namespace {

using host::Rect;
using host::RowSpan;
using host::Size;

TEST(ViewGeometry, PictureIsTheLargestCentred43Rectangle) {
  EXPECT_EQ(host::PictureRect({960, 720}), (Rect{0, 0, 960, 720}));
  EXPECT_EQ(host::PictureRect({1280, 1024}), (Rect{0, 32, 1280, 960}));
  EXPECT_EQ(host::PictureRect({1920, 1080}), (Rect{240, 0, 1440, 1080}));
  // 600 rows allow a width of 800, and the 201 columns left over are split with the half dropped:
  // 100 on the left.
  EXPECT_EQ(host::PictureRect({1001, 600}), (Rect{100, 0, 800, 600}));
}

TEST(ViewGeometry, WholeScaleIsTheLargestFactorPerAxisThatFits) {
  // Each axis takes its own factor: 960 / 320 is 3, and 720 / 200 is 3.6, cut to 3, which gives
  // 600 rows.
  EXPECT_EQ(host::WholeScaled({320, 200}, {960, 720}), (Size{960, 600}));
  EXPECT_EQ(host::WholeScaled({720, 400}, {1440, 1080}), (Size{1440, 800}));
  EXPECT_EQ(host::WholeScaled({640, 480}, {960, 720}), (Size{640, 480}));
  // A factor never falls below 1 here, so the result can be larger than the space it was given.
  EXPECT_EQ(host::WholeScaled({720, 400}, {640, 480}), (Size{720, 400}));
}

TEST(ViewGeometry, WindowStartsAtThreeTimesOrWhatTheDesktopHolds) {
  EXPECT_EQ(host::InitialWindowSize(std::nullopt, {1920, 1050}), (Size{960, 720}));
  // 700 rows at 4:3 are 933.3 wide, cut to 933.
  EXPECT_EQ(host::InitialWindowSize(std::nullopt, {1366, 700}), (Size{933, 700}));
  // An empty desktop size sets no limit, while a tiny one, as in the next case, still gives at
  // least 320x240.
  EXPECT_EQ(host::InitialWindowSize(std::nullopt, {0, 0}), (Size{960, 720}));
  EXPECT_EQ(host::InitialWindowSize(std::nullopt, {200, 150}), (Size{320, 240}));
  // A scale that was asked for is taken as it is, 5 times 320x240, even where the desktop is
  // smaller.
  EXPECT_EQ(host::InitialWindowSize(5, {1366, 700}), (Size{1600, 1200}));
}

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// Counts the pixels that are none of the `pure` colours, which are those a filter must have mixed.
int Blended(std::span<const uint32_t> pixels, std::initializer_list<uint32_t> pure) {
  int count = 0;
  for (uint32_t p : pixels) count += std::find(pure.begin(), pure.end(), p) == pure.end();
  return count;
}

// The whole output after native rows `changed`, as the window's texture keeps it.
std::span<const uint32_t> ScaleInto(host::SharpScaler& scaler, std::span<const uint32_t> native,
                                    RowSpan changed, std::vector<uint32_t>& out) {
  // The resize keeps the old rows when the size is unchanged, which a partial redo relies on. The
  // returned span looks into `out` and lasts only until that vector is resized or destroyed.
  size_t width = static_cast<size_t>(scaler.Picture().width);
  out.resize(width * static_cast<size_t>(scaler.Picture().height));
  scaler.Scale(native, changed, out.data() + scaler.Reach(changed).first * width, width);
  return out;
}

TEST(SharpScaler, WholeFactorsStayNearestNeighbour) {
  host::SharpScaler scaler;
  scaler.Resize({2, 2}, {6, 6});
  std::vector<uint32_t> native{kBlack, kWhite, kRed, kBlue}, pixels;
  auto out = ScaleInto(scaler, native, {0, 2}, pixels);
  EXPECT_EQ(Blended(out, {kBlack, kWhite, kRed, kBlue}), 0);
  // The four corners of the 6x6 output: 5 ends the first row, 6 * 5 = 30 starts the last and 35
  // ends it. Each must show the native pixel of its own corner.
  EXPECT_EQ(out[0], kBlack);
  EXPECT_EQ(out[5], kWhite);
  EXPECT_EQ(out[6 * 5], kRed);
  EXPECT_EQ(out[6 * 6 - 1], kBlue);
}

TEST(SharpScaler, OnlyTheLastFractionIsFiltered) {
  // 320 -> 960 across is whole; 200 -> 720 down blends only where two native rows meet.
  host::SharpScaler scaler;
  scaler.Resize({320, 200}, {960, 720});
  std::vector<uint32_t> native(320 * 200), pixels;
  // A chessboard of single pixels: two native rows that meet differ in every column, so a blended
  // row has no pure pixel left. That is why a row must count either 0 or 960.
  for (size_t i = 0; i < native.size(); ++i) native[i] = (i / 320 + i % 320) % 2 ? kWhite : kBlack;
  auto out = ScaleInto(scaler, native, {0, 200}, pixels);
  int blendedRows = 0;
  for (int y = 0; y < 720; ++y) {
    int blended = Blended(out.subspan(static_cast<size_t>(y) * 960, 960), {kBlack, kWhite});
    EXPECT_TRUE(blended == 0 || blended == 960) << "row " << y;
    blendedRows += blended == 960;
  }
  // Plain bilinear would blend nearly every row; from 600 whole-scaled rows to 720, one in three.
  EXPECT_LE(blendedRows, 720 / 3 + 1);
  // Without this, plain nearest neighbour, which blends nothing, would pass too.
  EXPECT_GT(blendedRows, 0);
}

TEST(SharpScaler, ChangedRowsRedoWhatAFullScaleWould) {
  host::SharpScaler scaler, fresh;
  scaler.Resize({640, 480}, {1280, 960});
  fresh.Resize({640, 480}, {1280, 960});
  std::vector<uint32_t> native(640 * 480, kBlue), kept, full;
  ScaleInto(scaler, native, {0, 480}, kept);
  for (int x = 0; x < 640; ++x) native[100 * 640 + x] = kWhite;
  RowSpan reach = scaler.Reach({100, 101});
  // At a factor of 2 native row 100 fills picture rows 200 and 201. The reach must hold both and
  // may add at most two more.
  EXPECT_LE(reach.first, 200);
  EXPECT_GE(reach.end, 202);
  EXPECT_LE(reach.end - reach.first, 4);
  ScaleInto(scaler, native, {100, 101}, kept);
  // A second scaler does the whole picture, so nothing the first one may keep between calls can
  // hide a stale row.
  ScaleInto(fresh, native, {0, 480}, full);
  EXPECT_TRUE(std::ranges::equal(kept, full));
}

// Digests of whole pictures of noise as scaled before the whole-factor and
// blending fast paths: the paths give the same bytes.
TEST(SharpScaler, FastPathsGiveTheSameBytesAsBefore) {
  struct Case {
    Size native, picture;
    uint64_t digest;
  };
  // The sizes mix whole factors on both axes (640x480 to 1280x960), on one only (320 to 960 is 3,
  // 200 to 720 is 3.6) and on neither, down to a factor barely over 1 (640 to 643).
  const Case cases[] = {
      {{320, 200}, {960, 720}, 17186414246445406606ull}, {{640, 480}, {1280, 960}, 9573512741251518373ull},
      {{720, 400}, {933, 700}, 3438451689573794235ull},  {{320, 200}, {1001, 751}, 7114448243858244262ull},
      {{640, 480}, {643, 482}, 8981989589950273787ull},  {{720, 400}, {1440, 1080}, 10863521242003493519ull},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> native(static_cast<size_t>(c.native.width) * c.native.height), out;
    uint32_t noise = 12345;
    for (auto& pixel : native) pixel = (noise = noise * 1664525 + 1013904223) >> 8;
    host::SharpScaler scaler;
    scaler.Resize(c.native, c.picture);
    // Each pixel is mixed in before a multiplication that wraps at 64 bits, so the order of the
    // pixels counts as well as their values. The start value, the multiplier and the noise seed
    // must stay as they are, or no digest below matches.
    uint64_t digest = 14695981039346656037ull;
    for (uint32_t pixel : ScaleInto(scaler, native, {0, c.native.height}, out))
      digest = (digest ^ pixel) * 1099511628211ull;
    EXPECT_EQ(digest, c.digest) << c.native.width << "x" << c.native.height << " to " << c.picture.width
                                << "x" << c.picture.height;
  }
}

}  // namespace
