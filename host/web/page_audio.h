#pragma once

#include <cstdint>
#include <span>

#include "host/audio_timeline.h"
#include "platform/machine/audio_sink.h"

namespace host {

// The sound card's output in the page: its timeline is sent at each frame
// boundary up to the show time of the one before, by which the card has surely
// caught up, and the page plays each stretch at its show time.
class PageAudio final : public machine::AudioSink {
 public:
  void Format(const machine::AudioFormat& format) override { timeline_.Format(format); }
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) override {
    timeline_.Samples(samples, firstSampleAt);
  }
  // Sends the page what the card played up to show time `upTo`.
  void Commit(machine::Nanos upTo);

 private:
  AudioTimeline timeline_;
};

}  // namespace host
