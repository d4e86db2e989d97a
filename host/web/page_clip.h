#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/cli/command_line.h"
#include "host/marks/show_marks.h"

namespace host {

// A part of the show to save as a clip: its ends as the command line names
// moments (a scene, or seconds), `to` empty for the show's end, and the part
// as the file's name says it.
struct ClipPart {
  std::string from, to, name;
};

// The part that the page's words after "clip" ask for: none, the scene
// `scene` (the one on show) up to the next; "FROM TO", the part marked.
ClipPart ClipPartAsked(std::string_view words, const ShowMarks& marks, const std::string& scene);

// The command line of the clip of `part`: the run's own, from its start, with
// the viewer's `keys` at their show times, into `file`.
std::vector<std::string> ClipArguments(const Options& run, const std::vector<TimedKey>& keys,
                                       const ClipPart& part, const std::string& file);

// Makes the clip of the part `asked` for (ClipPartAsked, `scene` the one on
// show) of the show `run` with the viewer's `keys`, as the program's
// --record-video FILE.gif makes it, on a machine of its own with the page's
// progress and cancel, and tells the page.
void SaveClip(const Options& run, const std::vector<TimedKey>& keys, std::string_view asked,
              const std::string& scene);

}  // namespace host
