#pragma once

#include "platform/machine/clock.h"

namespace machine {

// What each kind of work costs in show time on the period PC that the show was
// made for: a 386-class machine with an ISA VGA card.
struct SpeedModel {
  Nanos clockRead{40'000};    // DOS get-time call and its conversion
  Nanos portAccess{1'000};    // one ISA I/O cycle
  Nanos keyRead{15'000};      // BIOS keyboard call
  Nanos textCell{4'000};      // one character through the video BIOS, text mode
  Nanos glyphRow{6'000};      // one 8-pixel row of a character in a graphics mode
  Nanos pixel{300};           // one pixel read or written in video memory
  Nanos modeSet{20'000'000};  // BIOS mode set
  Nanos fileCall{2'000'000};  // DOS open, close or seek
  Nanos fileByte{1'000};      // one byte read from disk
  Nanos serviceCall{5'000};   // any other platform call

  static SpeedModel Period() { return {}; }
  // Costs divided by `factor`: 2 runs the machine twice as fast.
  SpeedModel Scaled(double factor) const;
  // A machine so fast that every call costs a nanosecond.
  static SpeedModel Fastest();
};

}  // namespace machine
