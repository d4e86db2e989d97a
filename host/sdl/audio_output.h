#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/audio_timeline.h"
#include "platform/machine/audio_sink.h"

namespace host {

// The sound card's output on the default audio device. The card's timeline is
// sent at each frame boundary up to the show time of the one before, by which
// the card has surely caught up. Each sample is held for its period, as
// the card's converter holds it, at a whole multiple of the card's rate at or
// above the device's, from which SDL converts to the device's rate and format:
// SDL holds back far more of a stream it has to raise in rate. The device's
// queue is kept near a fixed latency.
class AudioOutput final : public machine::AudioSink {
 public:
  static constexpr machine::Nanos kLatency = std::chrono::milliseconds(30);

  // Nothing, after a one-line notice, when no audio device can be opened.
  static std::unique_ptr<AudioOutput> OpenDefaultDevice();
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void Format(const machine::AudioFormat& format) override;
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) override;
  // Sends the device what the card played up to show time `upTo`.
  void Commit(machine::Nanos upTo);

 private:
  struct StreamDeleter {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
  };

  AudioOutput(SDL_AudioDeviceID device, const SDL_AudioSpec& deviceFormat);
  int64_t BytesFor(machine::Nanos duration) const;
  int Channels() const { return format_.channels; }
  void Send(const AudioStretch& stretch);
  void StartStream(const machine::AudioFormat& format);
  void Put(std::span<const uint8_t> bytes);
  void PutHold(int64_t bytes);
  void HoldLatency();

  SDL_AudioDeviceID device_;
  SDL_AudioSpec deviceFormat_;
  std::unique_ptr<SDL_AudioStream, StreamDeleter> stream_;
  AudioTimeline timeline_;
  machine::AudioFormat format_{};  // the stream's
  int repeat_ = 1;                 // times each sample frame goes into the stream
  bool prefilled_ = false;
  std::array<uint8_t, 2> held_{0x80, 0x80};  // the last frame sent
  std::vector<uint8_t> repeated_, converted_;
};

}  // namespace host
