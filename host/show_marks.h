#pragma once

#include <string>
#include <vector>

#include "platform/machine/clock.h"

namespace host {

// A scene of the show, from the moment it begins: "logo", "titles", "sound",
// "picture", "melt", "credits", "final key".
struct SceneMark {
  std::string name;
  machine::Nanos at;
  bool operator==(const SceneMark&) const = default;
};

// A line of typed text as it stands on the screen from `from` until `to`: one
// cue for each letter typed, the line growing, the last staying until the line
// leaves the screen.
struct CaptionCue {
  machine::Nanos from, to;
  std::string text;
  bool operator==(const CaptionCue&) const = default;
};

// What a whole run of the show marks on its show time, as its timeline tells it.
struct ShowMarks {
  std::vector<SceneMark> scenes;
  std::vector<CaptionCue> captions;
  machine::Nanos length{0};
};

}  // namespace host
