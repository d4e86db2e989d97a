#pragma once

#include "host/cli/command_line.h"

namespace host {

// The window host is a module of its own, loaded only when a window is asked
// for, so that other runs never load the window's libraries. Its one entry,
// looked up by this name, runs the show of the command line in a window and
// gives the exit status, or false when there is no display to show it on. Only
// plain C crosses into the module: it has a C++ runtime of its own.
using WindowEntry = bool(int argc, const char* const* argv, int* status);
inline constexpr char kWindowEntryName[] = "vorl_run_in_window";

}  // namespace host
