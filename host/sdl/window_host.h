#pragma once

#include <functional>
#include <optional>

#include "host/cli/command_line.h"
#include "host/output/show_output.h"

namespace host {

// Runs the output's show to its end, calls `ended` as soon as it has ended,
// and gives the exit status: with the video export, or without it.
using ShowRunner = int (*)(const Options& options, ShowOutput& output,
                           const std::function<void(const ProgramEnded&)>& ended);

// Runs the show in a window with sound, paced to real time, and gives the exit
// status. Nothing when there is no display to show it on: a one-line notice
// has then said so, and the show has not started.
std::optional<int> RunInWindow(const Options& options, ShowRunner run);

// A window module's entry: RunInWindow of the command line with nothing thrown
// past it, the status in `status`; false when there is no display.
bool EnterWindow(int argc, const char* const* argv, ShowRunner run, int* status);

}  // namespace host
