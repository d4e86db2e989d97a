#pragma once

#include <filesystem>

#include "host/output_file.h"
#include "platform/machine/audio_sink.h"

namespace host {

// What the card played, as an 8-bit PCM WAV file in the format of its first
// samples (one file holds one format); the sizes are filled in when it ends.
class AudioRecording : public machine::AudioSink {
 public:
  explicit AudioRecording(const std::filesystem::path& file);
  // Writes the header for the bytes recorded so far and closes the file.
  ~AudioRecording() override;
  void Format(const machine::AudioFormat& format) override;
  void Samples(std::span<const uint8_t> samples, machine::Nanos) override;

 private:
  void WriteHeader();

  OutputFile file_;
  machine::AudioFormat format_{11025, 1};  // said when nothing was played
  uint64_t bytes_ = 0;
};

}  // namespace host
