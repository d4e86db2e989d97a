/*
 * Scales a picture as if its pixels were first repeated by a whole factor and then resampled
 * linearly, so that only output pixels across a native edge are blended. Resize works this out as
 * taps for columns and rows; Scale stretches the changed native rows into scaledRows_ and builds
 * each reached output row from one or two of them. Unchanged rows come from scaledRows_ as an
 * earlier call left them, so the first Scale after a new size needs all rows changed.
 */
#include "host/view/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace host {
namespace {

// Both pixels weighed per channel at once: red and blue in one word, green in another.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  // The weights add up to 256, so a channel comes to 65280 at most and cannot spill into the next;
  // the masks drop the fraction bits that the shift leaves in a neighbour's place.
  uint32_t keep = 256 - weight;
  uint32_t redBlue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
  uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
  return (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

// Blend for each byte of the pixels at once: (a * keep + b * weight) / 256 fits
// 16 bits per channel, which is what Blend gives, with the unused byte cleared.
void BlendRows(uint32_t* out, const uint32_t* upper, const uint32_t* lower, size_t width, uint32_t weight) {
  size_t x = 0;
#ifdef __SSE2__
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
  const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i colour = _mm_set1_epi32(0xFFFFFF);
  const __m128i zero = _mm_setzero_si128();
  // The shift must be the logical one: sums above 32767 would be negative as signed words.
  auto half = [&](__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take)), 8);
  };
  for (; x + 4 <= width; x += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    __m128i low = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    __m128i high = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(_mm_packus_epi16(low, high), colour));
  }
#endif
  for (; x < width; ++x) out[x] = Blend(upper[x], lower[x], weight);
}

}  // namespace

// With native 2, whole 4 and picture 5, output 2 lies at 1.5, between whole pixels 1 and 2, and
// takes half of native 0 and half of native 1. Output 1 lies at 0.7, where both neighbours belong
// to native 0, so its weight becomes 0 and the pixel is copied.
std::vector<SharpScaler::Tap> SharpScaler::Taps(int native, int whole, int picture) {
  int factor = whole / native;
  std::vector<Tap> taps(static_cast<size_t>(picture));
  for (int out = 0; out < picture; ++out) {
    // The centre of the output pixel in whole-scaled pixels.
    double at = (out + 0.5) * whole / picture - 0.5;
    int below = std::clamp(static_cast<int>(std::floor(at)), 0, whole - 1);
    int above = std::min(below + 1, whole - 1);
    // Output 0 of that case lies at -0.1 while `below` is held at 0; the clamp turns -26 into 0.
    auto weight = static_cast<uint32_t>(std::clamp(std::lround((at - below) * 256), 0L, 256L));
    taps[static_cast<size_t>(out)] = {below / factor, above / factor,
                                      below / factor == above / factor ? 0 : weight};
  }
  return taps;
}

void SharpScaler::Resize(Size native, Size picture) {
  if (native == native_ && picture == picture_) return;
  native_ = native;
  picture_ = picture;
  Size whole = WholeScaled(native, picture);
  across_ = Taps(native.width, whole.width, picture.width);
  down_ = Taps(native.height, whole.height, picture.height);
  scaledRows_.assign(static_cast<size_t>(native.height) * picture.width, 0);
  // A width that is an exact multiple needs no taps across: 320 to 640 repeats each pixel twice. 0
  // means the taps are used.
  wholeAcross_ = picture.width % native.width == 0 ? picture.width / native.width : 0;
}

void SharpScaler::ScaleAcross(std::span<const uint32_t> native, int row) {
  const uint32_t* in = native.data() + static_cast<size_t>(row) * native_.width;
  uint32_t* out = scaledRows_.data() + static_cast<size_t>(row) * picture_.width;
  if (wholeAcross_ > 0) {
    for (int x = 0; x < native_.width; ++x, out += wholeAcross_) std::fill_n(out, wholeAcross_, in[x]);
    return;
  }
  for (const Tap& tap : across_)
    *out++ = tap.weight == 0 ? in[tap.first] : Blend(in[tap.first], in[tap.second], tap.weight);
}

RowSpan SharpScaler::Reach(RowSpan changed) const {
  return RowsReached(changed, picture_.height, [this](int y) {
    const Tap& tap = down_[static_cast<size_t>(y)];
    return std::pair{tap.first, tap.second};
  });
}

void SharpScaler::Scale(std::span<const uint32_t> native, RowSpan changed, uint32_t* out, size_t pitch) {
  RowSpan reach = Reach(changed);
  for (int row = std::max(changed.first, 0); row < std::min(changed.end, native_.height); ++row)
    ScaleAcross(native, row);
  size_t width = static_cast<size_t>(picture_.width);
  // `out` stands for the first reached row, not the top of the picture, and `pitch` counts pixels,
  // not bytes.
  for (int y = reach.first; y < reach.end; ++y, out += pitch) {
    const Tap& tap = down_[static_cast<size_t>(y)];
    const uint32_t* upper = scaledRows_.data() + static_cast<size_t>(tap.first) * width;
    const uint32_t* lower = scaledRows_.data() + static_cast<size_t>(tap.second) * width;
    if (tap.weight == 0) {
      std::memcpy(out, upper, width * sizeof(uint32_t));
    } else {
      BlendRows(out, upper, lower, width, tap.weight);
    }
  }
}

// Pixels keep their index in the full picture, so `native` must reach to the end of `rows`; its
// other rows stay untouched.
void PackRows(const machine::Frame& frame, RowSpan rows, std::span<uint32_t> native) {
  size_t from = static_cast<size_t>(rows.first) * frame.width,
         to = static_cast<size_t>(rows.end) * frame.width;
  const uint8_t* rgb = frame.rgb.data() + from * 3;
  for (size_t i = from; i < to; ++i, rgb += 3)
    native[i] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

}  // namespace host
