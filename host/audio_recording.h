#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/machine/audio_sink.h"

namespace host {

// What the card played, as an 8-bit PCM WAV file in the format of its first
// samples (one file holds one format); the sizes are filled in at the end.
class AudioRecording : public machine::AudioSink {
 public:
  explicit AudioRecording(const std::filesystem::path& file);
  ~AudioRecording() override;
  void Format(const machine::AudioFormat& format) override;
  void Samples(std::span<const uint8_t> samples, machine::Nanos) override;

 private:
  void WriteHeader();

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  machine::AudioFormat format_{11025, 1};  // said when nothing was played
  uint64_t bytes_ = 0;
};

}  // namespace host
