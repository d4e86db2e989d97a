#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/audio_sink.h"

namespace host {

// The sound card's output in the page. The card's samples are laid on a
// timeline by their show time, the gaps between them holding the last level,
// and sent at each frame boundary up to the show time of the one before, by
// which the card has surely caught up; the page plays each run at its show time.
class PageAudio final : public machine::AudioSink {
 public:
  void Format(const machine::AudioFormat& format) override;
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) override;
  // Sends the page what the card played up to show time `upTo`.
  void Commit(machine::Nanos upTo);

 private:
  int64_t PositionAt(machine::Nanos t) const;
  int Channels() const { return format_.channels; }
  void SendUpTo(int64_t target);

  machine::AudioFormat format_{};
  bool started_ = false;
  machine::Nanos origin_{};  // show time of timeline byte 0
  int64_t sent_ = 0;         // timeline bytes sent
  int64_t pendingAt_ = 0;    // timeline byte of pending_[0]
  std::vector<uint8_t> pending_;
  std::array<uint8_t, 2> hold_{0x80, 0x80};  // last level of each channel
  std::vector<uint8_t> outgoing_;
};

}  // namespace host
