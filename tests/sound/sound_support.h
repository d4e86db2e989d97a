#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/audio_sink.h"
#include "platform/machine/machine.h"
#include "tests/support/capture.h"

namespace sound_testing {

namespace fs = std::filesystem;

// A directory of the test's own, removed afterwards.
struct TestDir {
  TestDir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    // Parameterised tests have slashes in their names: one folder, not a tree left behind.
    std::replace(name.begin(), name.end(), '/', '_');
    path = fs::temp_directory_path() / ("vorl-sound-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TestDir() { fs::remove_all(path); }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const { return testing_support::ReadWholeFile(path / name); }
  fs::path path;
};

// Everything the card played, and the formats it said.
struct Recording : machine::AudioSink {
  void Format(const machine::AudioFormat& format) override { formats.push_back(format); }
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) override {
    runs.push_back({firstSampleAt, samples.size()});
    bytes.insert(bytes.end(), samples.begin(), samples.end());
  }
  std::string Text() const { return {bytes.begin(), bytes.end()}; }
  struct Run {
    machine::Nanos at;
    size_t length;
  };
  std::vector<machine::AudioFormat> formats;
  std::vector<Run> runs;
  std::vector<uint8_t> bytes;
};

// Port accesses as "out 0A 05" lines, from now on.
struct PortLog {
  explicit PortLog(machine::Machine& pc) {
    pc.ports.SetTracer([this](machine::Nanos, bool isOut, uint16_t port, uint8_t value) {
      char line[24];
      std::snprintf(line, sizeof line, "%s %02X %02X", isOut ? "out" : "in", port, value);
      lines.push_back(line);
    });
  }
  std::vector<std::string> Outs() const {
    std::vector<std::string> outs;
    for (const auto& line : lines)
      if (line.starts_with("out")) outs.push_back(line);
    return outs;
  }
  std::vector<std::string> lines;
};

// Byte strings compared without printing kilobytes: the first difference, if any.
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  size_t at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
  auto byteAt = [at](const std::string& s) {
    return at < s.size() ? std::to_string(uint8_t(s[at])) : "none";
  };
  return ::testing::AssertionFailure()
         << got.size() << " bytes against " << expected.size() << ", first difference at " << at << ": "
         << byteAt(got) << " against " << byteAt(expected);
}

inline std::string Le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
inline std::string Le32(int64_t value) {
  return Le16(static_cast<int>(value & 0xFFFF)) + Le16(static_cast<int>(value >> 16));
}

// The usual 44-byte header of an 8-bit PCM file, then `data`.
inline std::string WaveFile(int channels, int sampleRate, const std::string& data, int bits = 8) {
  int blockAlign = channels * bits / 8;
  return "RIFF" + Le32(36 + static_cast<int64_t>(data.size())) + "WAVEfmt " + Le32(16) + Le16(1) +
         Le16(channels) + Le32(sampleRate) + Le32(int64_t{sampleRate} * blockAlign) + Le16(blockAlign) +
         Le16(bits) + "data" + Le32(static_cast<int64_t>(data.size())) + data;
}

// Bytes that differ from their neighbours, so that a lost, doubled or moved one shows.
inline std::string Ramp(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

inline std::string Blaster(int port = 0x220, int dma = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "A%X I7 D%d T4", port, dma);
  return text;
}

}  // namespace sound_testing
