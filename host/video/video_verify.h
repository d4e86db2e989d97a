#pragma once

#include "host/cli/command_line.h"
#include "host/files/png_writer.h"

namespace host {

// Replays the show by the recipe in --verify's video and compares the two
// decoded, frame by frame and sample by sample; says which and gives 0 when
// all are the same, 1 when one differs or the file cannot be checked.
int VerifyVideo(const Options& options, PngWriter writePng);

}  // namespace host
