// The crt look's structure where it should be, its light kept, and its rows
// redone exactly as a whole picture would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "host/view/picture_scaler.h"

namespace {

using host::Look;
using host::RowSpan;
using host::Size;

// Only the rows of Reach(changed) are written, from the first of them on, so every other row keeps
// what `out` came in with. Pass the picture scaled before to redo a part of it; the default empty
// vector starts as zeros.
std::vector<uint32_t> Scaled(host::PictureScaler& scaler, const std::vector<uint32_t>& native,
                             RowSpan changed, std::vector<uint32_t> out = {}) {
  size_t width = static_cast<size_t>(scaler.Picture().width);
  out.resize(width * static_cast<size_t>(scaler.Picture().height));
  scaler.Scale(native, changed, out.data() + scaler.Reach(changed).first * width, width);
  return out;
}

// This function hides the type host::Look in this scope, so the parameter must spell out
// host::Look. Look::kCrt still names the type, because lookup before :: passes over functions.
std::vector<uint32_t> Look(Size native, Size picture, host::Look look, const std::vector<uint32_t>& pixels) {
  host::PictureScaler scaler;
  scaler.Resize(native, picture, look);
  return Scaled(scaler, pixels, {0, native.height});
}

// Light as the monitor adds it: each channel's level to the power 2.25.
double Light(uint32_t pixel) {
  // Built on the first call and then shared, so that whole pictures need no pow per channel.
  static const auto light = [] {
    std::vector<double> table(256);
    for (int c = 0; c < 256; ++c) table[c] = std::pow(c / 255.0, 2.25);
    return table;
  }();
  // The shifts bind tighter than &, and the top byte is ignored. The channels weigh the same, so
  // 0xFFFFFF gives 1.
  return (light[pixel >> 16 & 0xFF] + light[pixel >> 8 & 0xFF] + light[pixel & 0xFF]) / 3;
}

// The mean light of each output row.
std::vector<double> RowLight(const std::vector<uint32_t>& picture, int width) {
  std::vector<double> rows;
  // Steps a whole row at a time, so the picture's size must be a multiple of `width`.
  for (size_t at = 0; at < picture.size(); at += static_cast<size_t>(width)) {
    double sum = 0;
    for (int x = 0; x < width; ++x) sum += Light(picture[at + static_cast<size_t>(x)]);
    rows.push_back(sum / width);
  }
  return rows;
}

std::vector<uint32_t> Flat(Size native, uint32_t pixel) {
  return std::vector<uint32_t>(static_cast<size_t>(native.width) * native.height, pixel);
}

TEST(CrtLook, EveryRowOf13hSpansTwoScanlinePeaksAt1080) {
  Size native{320, 200}, picture{1440, 1080};
  auto rows = RowLight(Look(native, picture, Look::kCrt, Flat(native, 0x808080)), picture.width);
  std::map<int, int> peaks;  // by native row
  // A strict rise before and no rise after counts a flat top of two rows once. The first and last
  // rows lack a neighbour and are skipped. Row 5 belongs to native row 5 * 200 / 1080 = 0, row 6
  // to native row 1.
  for (int y = 1; y + 1 < picture.height; ++y)
    if (rows[y] > rows[y - 1] && rows[y] >= rows[y + 1]) ++peaks[y * native.height / picture.height];
  // A native row without a peak has no entry in the map, so the loop below would miss it; the
  // count of entries catches it.
  ASSERT_EQ(peaks.size(), 200u);
  for (auto [row, count] : peaks) EXPECT_EQ(count, 2) << "native row " << row;
}

TEST(CrtLook, AWhiteRowLeavesGapsAtHalfItsPeaksAt2160) {
  Size native{320, 200}, picture{2880, 2160};
  auto rows = RowLight(Look(native, picture, Look::kCrt, Flat(native, 0xFFFFFF)), picture.width);
  for (int row : {0, 57, 100, 199}) {
    // A native row covers 10.8 picture rows here, cut down to whole ones: row 57 is searched from
    // 615 up to 626, and row 199 ends exactly at rows.end().
    auto first = rows.begin() + row * picture.height / native.height,
         end = rows.begin() + (row + 1) * picture.height / native.height;
    double peak = *std::max_element(first, end), gap = *std::min_element(first, end);
    EXPECT_GE(peak, 2 * gap) << "native row " << row;
  }
}

// Up to a level where a scanline's peak would pass full light, about A0h.
TEST(CrtLook, AFlatFieldKeepsItsLight) {
  for (Size native : {Size{320, 200}, Size{640, 480}, Size{720, 400}})
    for (Size picture : {Size{1440, 1080}, Size{2880, 2160}, Size{2000, 1500}})
      for (uint32_t grey : {0x404040u, 0x808080u, 0xA0A0A0u, 0x2060A0u}) {
        auto pixels = Flat(native, grey);
        // All rows are equally wide, so the mean of the row means is the mean of the whole
        // picture.
        auto mean = [&](host::Look look) {
          auto rows = RowLight(Look(native, picture, look, pixels), picture.width);
          double sum = 0;
          for (double row : rows) sum += row;
          return sum / static_cast<double>(rows.size());
        };
        double sharp = mean(Look::kSharp);
        // The tolerance is a share of the sharp picture's light: 0x404040 has only about 0.045 of
        // full light, where a fixed margin would let large errors pass.
        EXPECT_NEAR(mean(Look::kCrt), sharp, 0.03 * sharp)
            << std::hex << grey << std::dec << " " << native.width << "x" << native.height << " at "
            << picture.width << "x" << picture.height;
      }
}

TEST(CrtLook, FormsFollowTheDevicePixelsPerScanline) {
  using host::CrtForm;
  // Either side of the limit for 200 native rows: 799 picture rows are just under four to each,
  // 800 are exactly four, and 1600 are eight. The modes of 480 and 400 rows still get scanlines at
  // about 2.25 and 2.4.
  EXPECT_EQ(host::CrtFormFor({320, 200}, {1066, 799}), CrtForm::kNone);
  EXPECT_EQ(host::CrtFormFor({320, 200}, {1066, 800}), CrtForm::kScanlines);
  EXPECT_EQ(host::CrtFormFor({320, 200}, {2132, 1600}), CrtForm::kFull);
  EXPECT_EQ(host::CrtFormFor({640, 480}, {1440, 1080}), CrtForm::kScanlines);
  EXPECT_EQ(host::CrtFormFor({720, 400}, {1280, 959}), CrtForm::kScanlines);
  // Where no scanline would show, the crt look is the sharp picture.
  Size native{320, 200}, small{960, 720};
  std::vector<uint32_t> noise(320 * 200);
  uint32_t state = 7;
  // The unsigned product wraps, and the shift leaves a 24-bit pixel. The fixed seed gives the same
  // noise in each run.
  for (auto& pixel : noise) pixel = (state = state * 1664525 + 1013904223) >> 8;
  EXPECT_EQ(Look(native, small, Look::kCrt, noise), Look(native, small, Look::kSharp, noise));
}

TEST(CrtLook, ChangedRowsRedoWhatAWholePictureWould) {
  for (Size picture : {Size{1440, 1080}, Size{2880, 2160}}) {
    Size native{320, 200};
    host::PictureScaler scaler;
    scaler.Resize(native, picture, Look::kCrt);
    auto pixels = Flat(native, 0x203040);
    auto kept = Scaled(scaler, pixels, {0, 200});
    // Two whole native rows, 100 and 101, which is the span {100, 102} used below: the end is
    // exclusive.
    std::fill_n(pixels.begin() + 100 * 320, 2 * 320, 0xFFFF00u);
    RowSpan reach = scaler.Reach({100, 102});
    // Two native rows cover 10.8 picture rows at 1080. The limit is twice that and 4 more, 21 + 4
    // = 25, so a scaler that simply redid everything would fail.
    EXPECT_LE(reach.end - reach.first, 2 * 2 * picture.height / 200 + 4);
    kept = Scaled(scaler, pixels, {100, 102}, kept);
    // Rows outside the reach still come from the first scaling, so this also fails if Reach leaves
    // out a row that the change alters.
    EXPECT_EQ(kept, Look(native, picture, Look::kCrt, pixels));
  }
}

}  // namespace
