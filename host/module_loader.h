#pragma once

#include <optional>

#include "host/command_line.h"

namespace host {

// The hosts that need large libraries are modules, loaded from beside the
// binary or from their installed place only when asked for.

// Runs the show in the window host. Nothing when there is no window to show it
// in: a one-line notice has then said why, and the show has not started.
std::optional<int> LoadWindowAndRun(const Options& options);

// Runs the show headless, through the video export when a video is asked for.
int RunHeadlessOrLoadVideo(const Options& options);

}  // namespace host
