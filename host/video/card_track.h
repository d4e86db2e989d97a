#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/video/sound_track.h"

namespace host {

// For the archive: the card's own samples at its own rate and in its channels,
// each widened exactly to 16 bits, as the output unit lays them on show time
// from the video's start: the middle level before the first, and between
// blocks and after the last, the last level, for a whole number of the card's
// periods. So the card's bytes stand in the track one after another, each
// block where it sounded. The track begins when the card is first set up; a
// show that never sounds has none. Should the card change its format, the
// track keeps the first, and takes each later sample at its moment.
class CardTrack final : public SoundTrack {
 public:
  explicit CardTrack(VideoFile& video) : video_(video) {}

  void Add(const AudioStretch& stretch) override;
  void HoldSilenceUntil(machine::Nanos) override {}
  void Finish(machine::Nanos) override {}

 private:
  void Put(const AudioStretch& stretch);
  void PutAtMoments(const AudioStretch& stretch);
  void Give();

  VideoFile& video_;
  std::optional<machine::AudioFormat> track_;  // the track's format, the card's first
  machine::Nanos begins_{0};                   // the show time of the track's first sample
  std::vector<int16_t> wide_;
  int64_t written_ = 0;  // sample frames given to the video
};

}  // namespace host
