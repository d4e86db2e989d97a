#pragma once

#include <cstdint>
#include <span>

#include "platform/machine/clock.h"

namespace machine {

// The sound card's output: unsigned 8-bit samples (80h is the middle level),
// `channels` of them interleaved per frame, left first.
struct AudioFormat {
  double frameRate;  // frames per second; 1,000,000 / (256 - time constant) / channels
  int channels;      // 1 or 2
  // The card's output low-pass is bypassed (bit 5 of mixer register 0Eh): the
  // samples leave its output stage with only the DAC's hold.
  bool filterBypassed = false;
  bool operator==(const AudioFormat&) const = default;
};

// A listener to what the sound card plays, for hosts: the output unit lays it
// on show time for the window, the page and the video, `--record-audio` writes
// it to a file. Calls come from inside the machine, in
// show-time order, while the program runs; a sink must not call back into it.
// The bytes are the ones the card converted, before the mixer's volume.
// Attach with `machine.soundCard->AddSink(sink)` when the machine has a card.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // The samples that follow are in `format`: said before the first samples and
  // again whenever the card's format changes.
  virtual void Format(const AudioFormat& format) = 0;
  // Bytes the card played, in order, nothing left out or inserted: the first
  // sounds from `firstSampleAt`, each next one 1 / (frameRate x channels) s later.
  // Between calls, and when the card stops, the output holds the last level.
  virtual void Samples(std::span<const uint8_t> samples, Nanos firstSampleAt) = 0;
};

}  // namespace machine
