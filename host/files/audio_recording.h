#pragma once

#include <filesystem>

#include "host/files/output_file.h"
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
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) override;
  // Only the bytes played from show time `from` on are recorded from here.
  void RecordFrom(machine::Nanos from) { from_ = from; }

 private:
  void WriteHeader();

  OutputFile file_;
  machine::AudioFormat format_{11025, 1};  // said when nothing was played
  machine::AudioFormat playing_{11025, 1};
  uint64_t bytes_ = 0;
  machine::Nanos from_{0};
};

}  // namespace host
