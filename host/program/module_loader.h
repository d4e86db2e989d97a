#pragma once

#include <optional>

#include "host/cli/command_line.h"
#include "host/files/png_writer.h"

namespace host {

// The hosts that need large libraries are modules, loaded from beside the
// binary or from their installed place only when asked for.

// The program's PngWriter: the module vorl-intro-png's, loaded at the first
// screenshot, so that other runs never load libpng and zlib.
bool WritePngByModule(const machine::Frame& frame, const std::filesystem::path& file);

// Runs the show in the window host, which writes its screenshots with the
// libpng it carries. Nothing when there is no window to show it in: a one-line
// notice has then said why, and the show has not started.
std::optional<int> LoadWindowAndRun(const Options& options, PngWriter);

// Runs the show headless, its screenshots written by `writePng`, or through
// the video export, with its own, when a video is asked for.
int RunHeadlessOrLoadVideo(const Options& options, PngWriter writePng);

}  // namespace host
