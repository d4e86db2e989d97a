#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/output/audio_timeline.h"
#include "host/video/video_file.h"
#include "platform/machine/audio_sink.h"

struct SwrContext;

namespace host {

// The card's output, laid on show time from the video's start, as the video's
// sound track.
class SoundTrack {
 public:
  // The track that the video's form holds; the video starts at show time `origin`.
  static std::unique_ptr<SoundTrack> For(VideoFile& video, machine::Nanos origin);
  // How many times the stretches that `form`'s track takes repeat each of the
  // card's sample frames.
  static int Repeat(VideoForm form, const machine::AudioFormat& card);
  virtual ~SoundTrack() = default;

  virtual void Add(const AudioStretch& stretch) = 0;
  // Nothing was played up to show time `upTo`: the lead-in's silence up to there,
  // where the track knows its format before the card plays.
  virtual void HoldSilenceUntil(machine::Nanos upTo) = 0;
  // Gives the rest up to `end`, the end of the video.
  virtual void Finish(machine::Nanos end) = 0;
};

// For sharing: silence from the video's start to the first sample, each sample
// from its moment for its period, the last level held between and after,
// resampled to the video's rate. The stretches repeat each of the card's sample
// frames so that a block that starts between two of the card's periods is
// placed to within a quarter of the video's sample period.
class ResampledTrack final : public SoundTrack {
 public:
  ResampledTrack(VideoFile& video, machine::Nanos origin);
  ~ResampledTrack() override;

  static int Repeat(const machine::AudioFormat& card);
  void Add(const AudioStretch& stretch) override;
  void HoldSilenceUntil(machine::Nanos upTo) override;
  void Finish(machine::Nanos end) override;

 private:
  void Begin(const AudioStretch& stretch);
  void Resample(std::span<const uint8_t> frames);
  void Put(uint8_t* const* planes, int samples);
  void HoldUntil(int64_t sample);

  int64_t SoundSampleAt(machine::Nanos t) const;

  VideoFile& video_;
  machine::Nanos origin_;
  std::vector<uint8_t> stereo_, out_;
  std::unique_ptr<SwrContext, void (*)(SwrContext*)> resampler_;
  std::optional<machine::AudioFormat> resampling_;  // the timeline's format that the resampler takes
  std::array<uint8_t, 2> hold_{0x80, 0x80};         // the last level of each channel
  int64_t written_ = 0;                             // samples given to the video
  int64_t skip_ = 0;                                // samples the resampler makes next that are already given
  int64_t limit_ = INT64_MAX;
};

}  // namespace host
