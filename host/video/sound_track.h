#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/audio_timeline.h"
#include "host/video/video_file.h"
#include "platform/machine/audio_sink.h"

struct SwrContext;

namespace host {

// The card's output as a video's sound track: silence from show time 0 to the
// first sample, each sample from its moment for its period, the last level held
// between and after, resampled to the video's rate. The card's samples are taken
// up to a show time by which it has surely caught up.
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
  void Begin(const AudioStretch& stretch);
  void Resample(std::span<const uint8_t> frames);
  void Put(uint8_t* const* planes, int samples);
  void HoldUntil(int64_t sample);

  VideoFile& video_;
  AudioTimeline timeline_;
  int repeat_ = 1;  // times the timeline takes each of the card's sample frames
  size_t channels_ = 1;
  std::vector<uint8_t> repeated_, stereo_, out_;
  std::unique_ptr<SwrContext, void (*)(SwrContext*)> resampler_;
  std::optional<machine::AudioFormat> resampling_;  // the timeline's format that the resampler takes
  std::array<uint8_t, 2> hold_{0x80, 0x80};         // the last level of each channel
  int64_t written_ = 0;                             // samples given to the video
  int64_t skip_ = 0;                                // samples the resampler makes next that are already given
  int64_t limit_ = INT64_MAX;
};

}  // namespace host
