#pragma once

// The card playing a 1 kHz and then a 5 kHz sine, and their levels as sox
// measures them, for the tests of --sound period in each output.
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/support/capture.h"

namespace period_testing {

constexpr double kToneSeconds = 1.0;
constexpr int kToneRate = 22050;
constexpr double kTonesHz[] = {1000, 5000};

inline std::string Le(uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xFF);
  return text;
}

// An 8-bit WAV at 22,050 Hz: each tone for kToneSeconds, the same in every channel.
inline std::string ToneWave(int channels) {
  std::string data;
  for (double hz : kTonesHz)
    for (int i = 0; i < kToneRate * kToneSeconds; ++i) {
      auto level = static_cast<char>(std::lround(128 + 100 * std::sin(2 * M_PI * hz * i / kToneRate)));
      data.append(static_cast<size_t>(channels), level);
    }
  auto size = static_cast<uint32_t>(data.size());
  auto frame = static_cast<uint32_t>(channels);
  return "RIFF" + Le(36 + size, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(frame, 2) + Le(kToneRate, 4) +
         Le(kToneRate * frame, 4) + Le(frame, 2) + Le(8, 2) + "data" + Le(size, 4) + data;
}

// The RMS amplitude sox finds in `seconds` from `from` of a sound file; `type`
// names a raw file's format.
inline double SoxRms(const std::string& file, double from, double seconds, const std::string& type = "") {
  std::string said =
      testing_support::Capture("sox " + type + " '" + file + "' -n remix - trim " + std::to_string(from) +
                               " " + std::to_string(seconds) + " stat 2>&1");
  auto at = said.find("RMS     amplitude:");
  return at == std::string::npos ? -1 : std::stod(said.substr(at + 18));
}

// The level in dB that sox finds of the tone at `hz` in a sound file, at its
// loudest 50 ms: from the file's own sound, wherever the tone lies in it.
inline double SoxTonePeakDb(const std::string& file, double hz, const std::string& type = "") {
  std::string said =
      testing_support::Capture("sox " + type + " '" + file + "' -n remix - sinc " + std::to_string(hz * 0.8) +
                               "-" + std::to_string(hz * 1.25) + " stats 2>&1");
  auto at = said.find("RMS Pk dB");
  return at == std::string::npos ? -1000 : std::stod(said.substr(at + 9));
}

// The modelled stage's gain at the tone as the card plays it, in dB.
inline double ModelledDb(double hz) { return -10 * std::log10(1 + std::pow(hz / 3200, 4)); }

}  // namespace period_testing
