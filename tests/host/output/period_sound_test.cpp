// The card's output stage: the low-pass's gain where the model puts it, its
// bypass, and its state carried from one stretch to the next.
#include "host/output/period_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using host::AudioStretch;
using host::PeriodSound;

constexpr double kRate = 22222.0 * 5;  // the card's rate repeated for a device

// Swings 100 either side of 128, from 28 to 228, so no sample leaves a byte's range.
std::vector<uint8_t> Sine(double hz, double rate, size_t frames) {
  std::vector<uint8_t> bytes(frames);
  for (size_t i = 0; i < frames; ++i)
    bytes[i] = static_cast<uint8_t>(
        std::lround(128 + 100 * std::sin(2 * 3.14159265358979 * hz * static_cast<double>(i) / rate)));
  return bytes;
}

// The level's RMS about the middle, past the filter's settling.
double Rms(const std::vector<uint8_t>& bytes) {
  double sum = 0;
  size_t from = bytes.size() / 4;
  for (size_t i = from; i < bytes.size(); ++i) sum += (bytes[i] - 128.0) * (bytes[i] - 128.0);
  return std::sqrt(sum / static_cast<double>(bytes.size() - from));
}

// The factor is 20 because the ratio is of amplitudes, not powers: a half is about -6.02 dB.
double Db(double ratio) { return 20 * std::log10(ratio); }

TEST(PeriodSound, AttenuatesAsTwoPolesAt3200Hz) {
  for (double hz : {250.0, 1000.0, 3200.0, 5000.0, 8000.0}) {
    AudioStretch stretch{{kRate, 1}, machine::Nanos{0}, Sine(hz, kRate, 40000)};
    // Pass rewrites the bytes in place, so the level going in is measured first.
    double before = Rms(stretch.bytes);
    PeriodSound stage;
    stage.Pass(stretch);
    // The two-pole curve without the effects of sampling: 1/sqrt(2), or -3.01 dB, at the corner,
    // and at 2.5 times the corner 1/sqrt(1 + 39.06), about -16 dB.
    double analog = 1 / std::sqrt(1 + std::pow(hz / PeriodSound::kCornerHz, 4));
    EXPECT_NEAR(Db(Rms(stretch.bytes) / before), Db(PeriodSound::Response(hz, kRate)), 0.2) << hz;
    EXPECT_NEAR(Db(PeriodSound::Response(hz, kRate)), Db(analog), 0.5) << hz;
  }
  EXPECT_NEAR(Db(PeriodSound::Response(3200, kRate)), -3.01, 0.01);
}

// The format's third field, true here, selects the bypass; 5000 Hz lies above the corner, where a
// filter at work would change the bytes.
TEST(PeriodSound, TheBypassPassesTheCardsBytes) {
  auto bytes = Sine(5000, kRate, 5000);
  AudioStretch stretch{{kRate, 2, true}, machine::Nanos{0}, bytes};
  PeriodSound stage;
  stage.Pass(stretch);
  EXPECT_EQ(stretch.bytes, bytes);
}

TEST(PeriodSound, StretchesInPiecesGiveTheWhole) {
  auto bytes = Sine(1000, kRate, 9000);
  AudioStretch whole{{kRate, 2}, machine::Nanos{0}, bytes};
  PeriodSound one, pieces;
  one.Pass(whole);
  std::vector<uint8_t> joined;
  for (size_t at = 0; at < bytes.size(); at += 1000) {
    // Each piece is 500 whole stereo frames and all nine give 0 as their start, so a seamless join
    // rests on the stage's carried state and the order of the calls.
    AudioStretch part{{kRate, 2}, machine::Nanos{0}, {bytes.begin() + at, bytes.begin() + at + 1000}};
    pieces.Pass(part);
    joined.insert(joined.end(), part.bytes.begin(), part.bytes.end());
  }
  EXPECT_EQ(joined, whole.bytes);
}

}  // namespace
