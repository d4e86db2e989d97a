#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/output/audio_timeline.h"
#include "platform/machine/audio_sink.h"

namespace host {

// The sound card's output on the default audio device, stretch by stretch as
// the output unit hands it. Each sample is held for its period, as the card's
// converter holds it, at a whole multiple of the card's rate at or above the
// device's, from which SDL converts to the device's rate and format: SDL holds
// back far more of a stream it has to raise in rate. The device's queue is kept
// near a fixed latency.
class AudioOutput {
 public:
  static constexpr machine::Nanos kLatency = std::chrono::milliseconds(30);

  // Nothing, after a one-line notice, when no audio device can be opened.
  static std::unique_ptr<AudioOutput> OpenDefaultDevice();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Times each of the card's sample frames in `format` is to come in a stretch.
  int Repeat(const machine::AudioFormat& card) const;
  // The sound begins anew: what the device still holds is dropped.
  void Begin();
  void Send(const AudioStretch& stretch);
  // Keeps the device's queue near kLatency, after the stretches of a frame.
  void HoldLatency();
  // Paused, the device closes, so that its thread does not wake while the show
  // stands; the next sound opens it again.
  void Pause(bool paused);

 private:
  struct StreamDeleter {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
  };

  AudioOutput(SDL_AudioDeviceID device, const SDL_AudioSpec& deviceFormat);
  bool Open();
  int64_t BytesFor(machine::Nanos duration) const;
  int Channels() const { return format_.channels; }
  void StartStream(const machine::AudioFormat& format);
  void Put(std::span<const uint8_t> bytes);
  void PutHold(int64_t bytes);

  SDL_AudioDeviceID device_;
  SDL_AudioSpec deviceFormat_;
  std::unique_ptr<SDL_AudioStream, StreamDeleter> stream_;
  machine::AudioFormat format_{};  // the stream's
  bool prefilled_ = false;
  std::array<uint8_t, 2> held_{0x80, 0x80};  // the last frame sent
  std::vector<uint8_t> converted_;
};

}  // namespace host
