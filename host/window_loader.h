#pragma once

#include <optional>

#include "host/command_line.h"

namespace host {

// Loads the window host from beside the binary, or from its installed place,
// and runs the show there. Nothing when there is no window to show it in: a
// one-line notice has then said why, and the show has not started.
std::optional<int> LoadWindowAndRun(const Options& options);

}  // namespace host
