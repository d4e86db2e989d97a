#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/cli/command_line.h"
#include "host/view/picture_scaler.h"
#include "platform/machine/display.h"

namespace host {

// Pictures of moments of the show, each by a quiet run of it: the picture on
// show at the moment (at the frame boundary whose next comes after it), scaled
// to a size in a look as --screenshot writes it with --screenshot-size and
// --look, the same pixels. Like QuietShowMarks, a run takes the platform's one
// machine, and the listeners of a run under way hear nothing of it. The buffers
// stay from one picture to the next.
class QuietPictures {
 public:
  // The picture at show time `at` (inside the show), 0RGB words row by row;
  // empty when the run ends before it.
  std::span<const uint32_t> At(const Options& options, machine::Nanos at, Size size, Look look);

 private:
  void Take(const machine::Video& video, Size size, Look look);

  machine::Picture native_;
  PictureScaler scaler_;
  std::vector<uint32_t> scaled_;
};

// The frame boundary whose picture is on show at `at` (inside the show), as a
// run that goes on from the picture at `at` lands on it; 0 before the first.
machine::Nanos QuietLanding(const Options& options, machine::Nanos at);

}  // namespace host
