#pragma once

#include "host/cli/command_line.h"
#include "host/files/png_writer.h"

namespace host {

// Runs the show with no window and no sound device, as fast as the host can.
int RunHeadless(const Options& options, PngWriter writePng);

}  // namespace host
