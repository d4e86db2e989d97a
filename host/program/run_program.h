#pragma once

#include <exception>
#include <optional>

#include "host/cli/command_line.h"
#include "host/files/png_writer.h"
#include "host/headless/headless_host.h"

namespace host {

// A host that shows the show (the window, the page) and gives the exit status,
// or nothing when there is nowhere to show it. Its screenshots are written by
// `writePng`, unless it carries a PNG writer of its own.
using ShownHost = std::optional<int> (*)(const Options& options, PngWriter writePng);

// A host that runs the show with nothing shown, and gives the exit status.
using HeadlessHost = int (*)(const Options& options, PngWriter writePng);

// An error that no host answered: one line, and the bad command line's status.
// A module's entry answers with it too, since the program carries a C++ runtime
// of its own and nothing thrown in a module can pass into it.
int ReportUnanswered(const std::exception& error);

// A module's options: the command line that the program has already read and
// checked, read again in the module's own runtime. Throws std::invalid_argument
// when it asks for no run.
Options ParsedOptions(int argc, const char* const* argv);

// The program's main: help, version and bad arguments answered, then the show
// in `shown`, or in `headless` when asked for or when it cannot be shown, the
// screenshots written by `writePng`.
int RunProgram(int argc, char** argv, ShownHost shown, HeadlessHost headless, PngWriter writePng);

}  // namespace host
