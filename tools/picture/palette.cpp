/*
 * Reduces the painted picture to 256 colours and maps its pixels onto them. ChoosePalette seeds
 * centres spread far apart, refines them with k-means and snaps them to the DAC grid only at the
 * end. Dither must be given that finished palette, since it measures distances to the snapped
 * colours.
 */
#include "tools/picture/palette.h"

#include <cmath>
#include <limits>

namespace picture {
namespace {

constexpr int kEntries = 256;
constexpr int kRounds = 16;

float Distance(const Colour8& a, const Colour8& b) {
  // Green counts most to the eye, blue least.
  float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Rounds to 0..63, then copies the top two bits into the low ones so that full white stays 255:
// 128 becomes 32, stored as 32 * 4 + 2 = 130.
uint8_t OnDacGrid(float value) {
  int six = std::clamp(static_cast<int>(std::lround(value / 255.0f * 63.0f)), 0, 63);
  return static_cast<uint8_t>(six * 4 + six / 16);
}

// Ties go to the lowest index, so of two equal centres the later one gets no pixels.
size_t Nearest(const std::vector<Colour8>& centres, const Colour8& colour) {
  size_t best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (size_t i = 0; i < centres.size(); ++i)
    if (float d = Distance(centres[i], colour); d < bestDistance) bestDistance = d, best = i;
  return best;
}

// k-means++ seeding, deterministic: each next centre is the pixel farthest from those chosen.
std::vector<Colour8> Seeds(const std::vector<Colour8>& pixels) {
  std::vector<Colour8> centres = {{0, 0, 0}};
  // Holds each pixel's distance to its closest centre so far, so a pass need only compare with the
  // newest one. There must be at least one pixel; with too few distinct colours, the first pixel
  // is repeated.
  std::vector<float> distance(pixels.size(), std::numeric_limits<float>::max());
  while (centres.size() < kEntries) {
    size_t farthest = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      distance[i] = std::min(distance[i], Distance(pixels[i], centres.back()));
      if (distance[i] > distance[farthest]) farthest = i;
    }
    centres.push_back(pixels[farthest]);
  }
  return centres;
}

}  // namespace

std::vector<gifenc::Colour> ChoosePalette(const std::vector<Colour8>& pixels) {
  std::vector<Colour8> centres = Seeds(pixels);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Colour8> sums(kEntries, {0, 0, 0});
    std::vector<int> counts(kEntries, 0);
    for (const Colour8& p : pixels) {
      size_t i = Nearest(centres, p);
      sums[i] = {sums[i].r + p.r, sums[i].g + p.g, sums[i].b + p.b};
      ++counts[i];
    }
    // A centre without pixels keeps its place, which also avoids dividing by zero.
    for (size_t i = 1; i < kEntries; ++i)  // entry 0 stays black
      if (counts[i] > 0) {
        auto n = static_cast<float>(counts[i]);
        centres[i] = {sums[i].r / n, sums[i].g / n, sums[i].b / n};
      }
  }
  std::vector<gifenc::Colour> palette;
  for (const Colour8& c : centres) palette.push_back({OnDacGrid(c.r), OnDacGrid(c.g), OnDacGrid(c.b)});
  return palette;
}

std::vector<uint8_t> Dither(const std::vector<Colour8>& pixels, const std::vector<gifenc::Colour>& palette) {
  std::vector<Colour8> entries;
  for (const gifenc::Colour& c : palette) entries.push_back({float(c.r), float(c.g), float(c.b)});
  std::vector<uint8_t> indices;
  for (size_t i = 0; i < pixels.size(); ++i) {
    int x = static_cast<int>(i % kWidth), y = static_cast<int>(i / kWidth);
    // The 8x8 Bayer threshold, from the bit-reversed interleave of x and x ^ y.
    int v = 0, xy = x ^ y;
    for (int bit = 0; bit < 3; ++bit)
      v |= ((xy >> bit) & 1) << (5 - 2 * bit) | ((x >> bit) & 1) << (4 - 2 * bit);
    // Centred on zero, so the pattern leaves average brightness alone. At x = 1, y = 0, v is 48
    // and the shift is 0.258 * 9, about 2.3; at the origin it is about -4.4.
    float offset = (static_cast<float>(v) + 0.5f) / 64.0f - 0.5f;
    constexpr float kSpread = 9.0f;  // about one DAC step and a half
    Colour8 shifted{pixels[i].r + offset * kSpread, pixels[i].g + offset * kSpread,
                    pixels[i].b + offset * kSpread};
    indices.push_back(static_cast<uint8_t>(Nearest(entries, shifted)));
  }
  return indices;
}

}  // namespace picture
