/*
 * Streams 8-bit samples into a WAV file whose header is written twice. The constructor writes one
 * with zero sizes to reserve its place, Samples appends and counts bytes, and the destructor
 * rewinds to overwrite it with the final sizes. Both headers must have the same length, or the
 * second would run into the samples.
 */
#include "host/files/audio_recording.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace host {

AudioRecording::AudioRecording(const std::filesystem::path& file)
    : file_("--record-audio", file, OutputFile::Kind::kWhole) {
  WriteHeader();
}

AudioRecording::~AudioRecording() {
  file_.Rewind();
  WriteHeader();
  file_.Close();
}

void AudioRecording::Format(const machine::AudioFormat& format) {
  playing_ = format;
  // The header's format is frozen once a byte is recorded; playing_ still follows the card, as
  // skipping early samples needs the current rate.
  if (bytes_ == 0) format_ = format;
}

void AudioRecording::Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) {
  if (firstSampleAt < from_) {
    // Whole frames, the first of them the first to sound at `from_` or after.
    double frames = std::ceil(machine::ToSeconds(from_ - firstSampleAt) * playing_.frameRate - 1e-9);
    // The 1e-9 keeps rounding error from pushing an exact count up a frame. At 11025 Hz, 0.1 ms
    // early is 1.1 frames, so 2 are dropped.
    auto early = static_cast<size_t>(frames) * static_cast<size_t>(playing_.channels);
    samples = samples.subspan(std::min(early, samples.size()));
  }
  file_.Write({reinterpret_cast<const char*>(samples.data()), samples.size()});
  bytes_ += samples.size();
}

void AudioRecording::WriteHeader() {
  auto rate = static_cast<uint32_t>(std::lround(format_.frameRate));
  auto channels = static_cast<uint16_t>(format_.channels);
  auto size = static_cast<uint32_t>(bytes_);
  std::string header;
  auto put16 = [&header](uint32_t value) {
    header += static_cast<char>(value & 0xFF);
    header += static_cast<char>(value >> 8 & 0xFF);
  };
  auto put32 = [&put16](uint32_t value) {
    put16(value & 0xFFFF);
    put16(value >> 16);
  };
  header += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 of header less 8, plus the samples.
  put32(36 + size);
  header += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(channels);
  put32(rate);
  put32(rate * channels);
  put16(channels);
  put16(8);
  header += "data";
  put32(size);
  file_.Write(header);
}

}  // namespace host
