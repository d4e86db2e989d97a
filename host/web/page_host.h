#pragma once

#include <optional>

#include "host/cli/command_line.h"
#include "host/files/png_writer.h"

namespace host {

// Runs the show on the page's canvas with its sound, paced to the page's
// display frames, and gives the exit status. Nothing when there is no page (a
// run under node): a one-line notice has then said so.
std::optional<int> RunInPage(const Options& options, PngWriter writePng);

}  // namespace host
