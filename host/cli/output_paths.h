#pragma once

#include <optional>
#include <string>

#include "host/cli/command_line.h"

namespace host {

// Looks at every output a command line names before anything is opened: each
// must be a file in a folder this user can write, not a folder, FIFO or
// device, nor one of the show's own files in its folder, nor the file of
// another output. A log, written on its target itself, must not be a link
// either; a whole file replaces one. The one line that says why one is
// refused, or nothing.
std::optional<std::string> RefusedOutput(const Options& options);

}  // namespace host
