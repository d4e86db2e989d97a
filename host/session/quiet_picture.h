#pragma once

#include "host/cli/command_line.h"
#include "host/view/look.h"
#include "host/view/view_geometry.h"
#include "platform/machine/display.h"

namespace host {

// The picture on show at show time `at` (inside the show) in a quiet run of the
// show, as --screenshot writes it with --screenshot-size `size` and --look
// `look`: the same pixels. Like QuietShowMarks, it takes the platform's one
// machine, and the listeners of a run under way hear nothing of it.
machine::Frame QuietPicture(const Options& options, machine::Nanos at, Size size, Look look);

}  // namespace host
