#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/audio_sink.h"

namespace host {

// A stretch of the card's output in one format: whole frames, the first at show
// time `startsAt`, each next byte 1 / (frameRate x channels) s later.
struct AudioStretch {
  machine::AudioFormat format;
  machine::Nanos startsAt;
  std::vector<uint8_t> bytes;
  bool operator==(const AudioStretch&) const = default;
};

// The card's output laid out on show time, for every host that sounds or records
// it: each sample at its moment, the gaps between runs of samples holding each
// channel's last level, and a new format going on from the end of the old one's
// last frame. A host takes it up to a show time by which the card has surely
// caught up (the frame boundary before, the end of the show); samples for
// moments already taken come too late to be heard in their place and are dropped.
class AudioTimeline final : public machine::AudioSink {
 public:
  // The timeline begins at show time `begins`, at the middle level until the
  // card plays: on the periods its format has from show time 0, so that the
  // sound from there is the same as that of a timeline that began at 0.
  explicit AudioTimeline(machine::Nanos begins);

  void Format(const machine::AudioFormat& format) override;
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) override;

  // What follows the last take up to show time `upTo`: the rest of each format
  // the card has left since, whole, then the current format's stretch.
  std::vector<AudioStretch> Take(machine::Nanos upTo);

 private:
  int Channels() const { return format_.channels; }
  int64_t PositionAt(machine::Nanos t) const;
  machine::Nanos TimeOf(int64_t position) const;
  void TakeUpTo(int64_t target);

  bool begun_ = false;  // the timeline's byte 0 is fixed
  machine::Nanos begins_{0};
  machine::AudioFormat format_{};
  machine::Nanos origin_{};  // show time of the current format's byte 0
  int64_t sent_ = 0;         // bytes of the current format taken
  int64_t pendingAt_ = 0;    // position of pending_[0]
  std::vector<uint8_t> pending_;
  std::array<uint8_t, 2> hold_{0x80, 0x80};
  std::vector<AudioStretch> taken_;
};

}  // namespace host
