#pragma once

#include <array>
#include <cstdint>

#include "host/output/audio_timeline.h"

namespace host {

// The card's output stage for a listener of the time: the samples held by the
// DAC (the repeats the stretch already has), then the card's fixed low-pass,
// two poles at 3.2 kHz (12 dB an octave, Butterworth), unless the card's
// format says it is bypassed. In fixed point, from coefficients made with exact
// arithmetic, so that every build gives the same bytes. It goes on from one
// stretch to the next; a new rate starts it from the stretch's first level.
class PeriodSound {
 public:
  static constexpr double kCornerHz = 3200;

  // Filters the stretch's bytes in place.
  void Pass(AudioStretch& stretch);
  // The filter's gain at `hz` for samples at `rate`, as the stage applies it.
  static double Response(double hz, double rate);

 private:
  struct Coefficients {
    int64_t b0, b1, b2, a1, a2;  // in 1/2^30
  };
  static Coefficients For(double rate);

  double rate_ = 0;
  Coefficients k_{};
  // Per channel: the last two inputs and outputs, in 1/2^16 of a level step.
  std::array<std::array<int64_t, 4>, 2> state_{};
};

}  // namespace host
