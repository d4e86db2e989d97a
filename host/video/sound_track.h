#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/video/video_file.h"
#include "platform/machine/audio_sink.h"

struct SwrContext;

namespace host {

// The card's output as a video's sound track: silence from show time 0 to the
// first sample, each sample from its moment for its period, the last level held
// between and after, resampled to the video's rate. The card's samples are taken up to a
// show time by which it has surely caught up.
class SoundTrack final : public machine::AudioSink {
 public:
  explicit SoundTrack(VideoFile& video);
  ~SoundTrack() override;

  void Format(const machine::AudioFormat& format) override;
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) override;
  // Gives the video what the card played up to show time `upTo`.
  void Commit(machine::Nanos upTo);
  // Gives the rest up to `end`, the end of the video.
  void Finish(machine::Nanos end);

 private:
  double BytesPerSecond() const;
  int64_t PositionAt(machine::Nanos t) const;
  void StartResampler();
  void Resample(std::span<const uint8_t> frames);
  void Drain();
  void Put(uint8_t* const* planes, int samples);
  void HoldUntil(int64_t sample);

  VideoFile& video_;
  std::unique_ptr<SwrContext, void (*)(SwrContext*)> resampler_;
  machine::AudioFormat format_{};
  int repeat_ = 1;           // times each of the card's sample frames is taken
  bool started_ = false;     // the current format's first samples fixed its origin
  machine::Nanos origin_{};  // show time of the current format's byte 0
  int64_t sent_ = 0;         // bytes of the current format resampled
  int64_t pendingAt_ = 0;    // byte position of pending_[0]
  std::vector<uint8_t> pending_;
  std::array<uint8_t, 2> hold_{0x80, 0x80};  // the last level of each channel
  std::vector<uint8_t> repeated_, stereo_;
  std::vector<uint8_t> out_;
  int64_t written_ = 0;  // samples given to the video
  int64_t skip_ = 0;     // samples the resampler makes next that are already given
  int64_t limit_ = INT64_MAX;
};

}  // namespace host
