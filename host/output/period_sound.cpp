/*
 * Filters stretches through a second-order low-pass, keeping each channel's state between calls,
 * so they must be passed in playing order. Pass makes new coefficients in floating point when the
 * rate changes; the samples themselves go through integers only. Response works out the gain by
 * formula and touches no state.
 */
#include "host/output/period_sound.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOne = 1 << 30;
constexpr int kInputShift = 16;

// tan by its series in sine and cosine: + - * / only, which every build rounds
// alike, for 0 <= x < pi / 2.
double Tan(double x) {
  // `term` is x^n / n!; the first one left out, x^24 / 24!, is under 1e-19 in this range.
  double sine = 0, cosine = 0, term = 1;
  for (int n = 0; n < 24; ++n) {
    if (n % 2 == 0)
      cosine += (n % 4 == 0 ? 1 : -1) * term;
    else
      sine += (n % 4 == 1 ? 1 : -1) * term;
    term = term * x / (n + 1);
  }
  return sine / cosine;
}

// The corner as the bilinear transform has it, kept below the rate's Nyquist.
double Warped(double hz, double rate) { return Tan(kPi * std::min(hz, 0.45 * rate) / rate); }

}  // namespace

PeriodSound::Coefficients PeriodSound::For(double rate) {
  // At a rate of 5000 the corner becomes 2250 instead of 3200. Scaling by `norm` makes the newest
  // output's factor 1, so Pass needs no division.
  double k = Warped(kCornerHz, rate), q = 1 / std::sqrt(2.0);
  double norm = 1 / (1 + k / q + k * k), b0 = k * k * norm;
  auto fixed = [](double c) { return static_cast<int64_t>(std::floor(c * kOne + 0.5)); };
  return {fixed(b0), fixed(2 * b0), fixed(b0), fixed(2 * (k * k - 1) * norm),
          fixed((1 - k / q + k * k) * norm)};
}

double PeriodSound::Response(double hz, double rate) {
  // A ratio of 1 gives 1 / sqrt(2), about 0.707, and a ratio of 2 about 0.243.
  double ratio = Tan(kPi * hz / rate) / Warped(kCornerHz, rate);
  return 1 / std::sqrt(1 + ratio * ratio * ratio * ratio);
}

void PeriodSound::Pass(AudioStretch& stretch) {
  auto channels = static_cast<size_t>(stretch.format.channels);
  double rate = stretch.format.frameRate;
  // An empty stretch has no first level to start from, so the new rate waits for the next one. The
  // state is set as if that level had long been held, which avoids a swing from the middle.
  if (rate != rate_ && !stretch.bytes.empty()) {
    rate_ = rate;
    k_ = For(rate);
    for (size_t c = 0; c < channels; ++c) {
      int64_t level = (int64_t{stretch.bytes[c]} - 0x80) << kInputShift;
      state_[c] = {level, level, level, level};
    }
  }
  // The bytes stay as they are, but the state follows them, so that the filter later resumes from
  // the last level.
  if (stretch.format.filterBypassed) {
    for (size_t i = 0; i < stretch.bytes.size(); ++i) {
      int64_t level = (int64_t{stretch.bytes[i]} - 0x80) << kInputShift;
      state_[i % channels] = {level, level, level, level};
    }
    return;
  }
  for (size_t i = 0; i < stretch.bytes.size(); ++i) {
    auto& [x1, x2, y1, y2] = state_[i % channels];
    int64_t x0 = (int64_t{stretch.bytes[i]} - 0x80) << kInputShift;
    // The products are in 1/2^46; adding 2^29 before the shift by 30 rounds them to 1/2^16.
    int64_t y0 = (k_.b0 * x0 + k_.b1 * x1 + k_.b2 * x2 - k_.a1 * y1 - k_.a2 * y2 + (int64_t{1} << 29)) >> 30;
    x2 = x1, x1 = x0, y2 = y1, y1 = y0;
    int64_t level = ((y0 + (int64_t{1} << (kInputShift - 1))) >> kInputShift) + 0x80;
    // The filter can overshoot a byte's range; only the output is clamped, while the state keeps
    // the full value.
    stretch.bytes[i] = static_cast<uint8_t>(std::clamp<int64_t>(level, 0, 255));
  }
}

}  // namespace host
