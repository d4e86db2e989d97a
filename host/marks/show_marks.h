#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/timeline.h"

namespace host {

// The show's scenes in their order. A run whose picture or sound is missing
// or fails, or that ends early, marks only those it reached.
inline constexpr std::array<std::string_view, 7> kSceneNames = {"logo", "titles",  "sound",    "picture",
                                                                "melt", "credits", "final key"};

// The scene a command line names: one of kSceneNames, with "final-key" for
// "final key"; nothing for any other name.
std::optional<std::string> SceneNamed(std::string_view name);

// A scene of the show, from the moment it begins.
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

// The cues as the display shows them, the picture on show at a moment being the
// one scanned out at the last frame boundary at or before it: each from the
// boundary whose picture first has its text (by `boundaryFrom`, the first at or
// after the moment the program has typed it) to the one whose picture first has
// not, or `end`. A cue that no picture has is left out.
std::vector<CaptionCue> CuesOnShow(const std::vector<CaptionCue>& cues,
                                   const std::function<machine::Nanos(machine::Nanos)>& boundaryFrom,
                                   machine::Nanos end);

// What a whole run of the show marks on its show time, as its timeline tells it.
struct ShowMarks {
  std::vector<SceneMark> scenes;
  std::vector<CaptionCue> captions;
  machine::Nanos length{0};
};

// Gathers the marks from the timeline while it lives. A scene counts only once
// something of its own has happened (the sound's first block, the picture's
// hold), so a scene whose file is missing is absent; it begins at the clear that
// made room for it. A cue's text is what can be seen of the line: blanks at its
// ends show nothing, so they neither start a cue nor stand in one.
class ShowMarksCollector {
 public:
  explicit ShowMarksCollector(timeline::Listeners& run);
  // The marks of the show as far as `now`: the lines still on the screen and
  // the show itself end there.
  ShowMarks MarksAt(machine::Nanos now) const;

 private:
  enum class Phase { kLogo, kTitles, kSound, kMelt, kCredits };
  struct Line {
    double row;
    size_t cue;  // the line's latest cue in marks_.captions
  };
  struct Typing {
    std::string text;
    double row;
    size_t waits = 0;
  };

  void Hear(const timeline::Entry& entry);
  void HearWait(const timeline::Entry& entry);
  void Begin(const char* scene, Phase next, machine::Nanos at);
  void TypeLetter(size_t letters, machine::Nanos at);
  void ClearLines(machine::Nanos at);

  ShowMarks marks_;
  Phase phase_ = Phase::kLogo;
  std::optional<machine::Nanos> lastClear_;
  std::optional<machine::Nanos> finalKey_;
  std::optional<Typing> typing_;
  std::vector<Line> lines_;
  timeline::Listening listening_;
};

}  // namespace host
