#pragma once

#include <optional>

#include "host/command_line.h"

namespace host {

// Runs the show in a window with sound, paced to real time, and gives the exit
// status. Nothing when there is no display to show it on: a one-line notice
// has then said so, and the show has not started.
std::optional<int> RunInWindow(const Options& options);

}  // namespace host
