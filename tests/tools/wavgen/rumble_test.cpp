/*
 * Checks the rumble sound in two ways: the stored WAV must hold the bytes that SynthesiseRumble
 * makes now, and those samples must have the intended shape. The first test reads the file through
 * sox, the second measures the samples directly.
 */
#include "tools/wavgen/rumble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>

#include "tests/support/capture.h"

namespace {

using testing_support::Capture;

// A relative path, so the tests have to run from the directory that holds data.
const std::string kCommitted = "data/rumble.wav";

TEST(Rumble, CommittedFileIsWhatTheToolMakesAsSoxReadsIt) {
  EXPECT_EQ(Capture("sox --i -t " + kCommitted), "wav\n");
  EXPECT_EQ(Capture("sox --i -r " + kCommitted), "11025\n");
  EXPECT_EQ(Capture("sox --i -c " + kCommitted), "1\n");
  EXPECT_EQ(Capture("sox --i -b " + kCommitted), "8\n");
  EXPECT_EQ(Capture("sox --i -e " + kCommitted), "Unsigned Integer PCM\n");
  std::vector<uint8_t> made = wavgen::SynthesiseRumble();
  std::string raw = Capture("sox " + kCommitted + " -t raw -");
  // EXPECT_TRUE on a comparison keeps the sample bytes out of the failure message.
  EXPECT_TRUE(raw == std::string(made.begin(), made.end())) << "run tools/wavgen/make-rumble";
}

TEST(Rumble, LowSwellingSoundThatNeitherClipsNorClicks) {
  std::vector<uint8_t> samples = wavgen::SynthesiseRumble();
  double seconds = static_cast<double>(samples.size()) / wavgen::kRumbleRate;
  EXPECT_GE(seconds, 3.0);
  EXPECT_LE(seconds, 5.0);
  // 80h is the zero level of unsigned 8-bit sound, so starting and ending there avoids a jump,
  // heard as a click.
  EXPECT_EQ(samples.front(), 0x80);
  EXPECT_EQ(samples.back(), 0x80);
  auto [low, high] = std::ranges::minmax(samples);
  // Staying off both 0 and 255 shows that no peak was cut.
  EXPECT_GT(low, 0);
  EXPECT_LT(high, 255);

  std::vector<double> level(samples.begin(), samples.end());
  // Centres the samples on 0, as the mean and the loudness below need.
  for (double& x : level) x -= 128;
  double mean = std::accumulate(level.begin(), level.end(), 0.0) / static_cast<double>(level.size());
  EXPECT_LT(std::abs(mean), 0.5);
  // Quiet at both ends, loud in the middle.
  auto rms = [&level](double from, double to) {
    auto first = static_cast<size_t>(from * wavgen::kRumbleRate),
         last = static_cast<size_t>(to * wavgen::kRumbleRate);
    double power = 0;
    for (size_t i = first; i < last; ++i) power += level[i] * level[i];
    return std::sqrt(power / static_cast<double>(last - first));
  };
  EXPECT_LT(rms(0, 0.2), 4);
  EXPECT_GT(rms(1.5, 2.5), 25);
  EXPECT_LT(rms(3.8, 4.0), 4);
  // Deep: from one sample to the next the level moves little (most energy far below 500 Hz).
  double step = 0;
  for (size_t i = 1; i < level.size(); ++i) step += std::abs(level[i] - level[i - 1]);
  // White noise as loud as the middle part would move by tens per sample.
  EXPECT_LT(step / static_cast<double>(level.size()), 1.5);
}

}  // namespace
