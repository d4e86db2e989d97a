#pragma once

#include "host/cli/command_line.h"
#include "host/marks/show_marks.h"

namespace host {

// Runs the show once headless with none of its outputs, and gives its marks.
// The listeners of a run under way hear nothing of it.
ShowMarks QuietShowMarks(const Options& options);

}  // namespace host
