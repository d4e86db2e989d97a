#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/video.h"

namespace host {

// Tells whether what the monitor shows has changed: the mode, the DAC and the
// video memory of the mode, compared against a copy of the last state seen.
class ScreenWatch {
 public:
  bool Changed(const machine::Video& video);
  // The next look reports a change, as after the picture was lost.
  void Forget() { known_ = false; }

 private:
  bool known_ = false;
  machine::VideoMode mode_{};
  machine::Palette palette_{};
  std::vector<uint8_t> memory_;
};

}  // namespace host
