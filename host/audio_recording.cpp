/*
 * Streams samples to disk behind a header that is written twice: the constructor puts one in place
 * to reserve its 44 bytes, and the destructor rewrites it with the final size and format. Format
 * has to come before the first samples to have any effect.
 */
#include "host/audio_recording.h"

#include <cmath>
#include <stdexcept>

namespace host {

AudioRecording::AudioRecording(const std::filesystem::path& file)
    : file_(std::fopen(file.c_str(), "wb"), std::fclose) {
  if (!file_) throw std::runtime_error("cannot write '" + file.string() + "'");
  WriteHeader();
}

AudioRecording::~AudioRecording() {
  std::fseek(file_.get(), 0, SEEK_SET);
  WriteHeader();
}

void AudioRecording::Format(const machine::AudioFormat& format) {
  if (bytes_ == 0) format_ = format;
}

void AudioRecording::Samples(std::span<const uint8_t> samples, machine::Nanos) {
  std::fwrite(samples.data(), 1, samples.size(), file_.get());
  bytes_ += samples.size();
}

void AudioRecording::WriteHeader() {
  auto rate = static_cast<uint32_t>(std::lround(format_.frameRate));
  auto channels = static_cast<uint16_t>(format_.channels);
  auto size = static_cast<uint32_t>(bytes_);
  auto put16 = [this](uint32_t value) {
    std::fputc(static_cast<int>(value & 0xFF), file_.get());
    std::fputc(static_cast<int>(value >> 8 & 0xFF), file_.get());
  };
  auto put32 = [&put16](uint32_t value) {
    put16(value & 0xFFFF);
    put16(value >> 16);
  };
  std::fputs("RIFF", file_.get());
  // The size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk and 8 of data
  // heading, then the samples.
  put32(36 + size);
  std::fputs("WAVEfmt ", file_.get());
  put32(16);
  put16(1);  // PCM
  put16(channels);
  put32(rate);
  // Bytes a second: a sample is one byte, so no further factor.
  put32(rate * channels);
  put16(channels);
  put16(8);
  std::fputs("data", file_.get());
  put32(size);
}

}  // namespace host
