#pragma once

#include "host/command_line.h"

namespace host {

// The window host is a module of its own, loaded only when a window is asked
// for, so that other runs never load the window's libraries. Its one entry,
// looked up by this name, runs the show in a window and gives the exit status,
// or false when there is no display to show it on.
using WindowEntry = bool(const Options* options, int* status);
inline constexpr char kWindowEntryName[] = "vorl_run_in_window";

}  // namespace host
