#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/view/view_geometry.h"
#include "platform/machine/video.h"

namespace host {

// Tells what the monitor shows anew, for the output unit: the mode, the DAC and
// the video memory of the mode are compared against a copy of the last state seen.
class ScreenWatch {
 public:
  // The rows of the native picture that differ from the last look, if any.
  std::optional<RowSpan> Changed(const machine::Video& video);
  // The next look reports the whole picture, for outputs that begin anew.
  void Forget() { known_ = false; }

 private:
  bool known_ = false;
  machine::VideoMode mode_{};
  machine::Palette palette_{};
  std::vector<uint8_t> memory_;
};

}  // namespace host
