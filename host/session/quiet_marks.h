#pragma once

#include <optional>
#include <string>

#include "host/cli/command_line.h"
#include "host/marks/show_marks.h"

namespace host {

// A show time as the messages about moments say it: "12.34 s".
std::string MomentText(machine::Nanos t);

// The show time that `moment` names in a show of these marks; throws
// std::invalid_argument, saying so for `flag`, where it is past the show's end
// or names a scene the show lacks.
machine::Nanos MomentIn(const ShowMarks& marks, const ShowMoment& moment, std::string_view flag);

// The refusal of a stop that does not come after the start, or nothing.
std::optional<std::string> RefusedStop(machine::Nanos from, std::optional<machine::Nanos> stop);

// Runs the show once headless with none of its outputs, and gives its marks.
// The listeners of a run under way hear nothing of it.
ShowMarks QuietShowMarks(const Options& options);

}  // namespace host
