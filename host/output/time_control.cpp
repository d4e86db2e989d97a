#include "host/output/time_control.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace host {

void TimeControl::Command(TimeCommand command, machine::Nanos now) {
  switch (command) {
    case TimeCommand::kPlayPause: paused_ = !paused_; break;
    case TimeCommand::kFrameStep:
      paused_ = true;
      stepping_ = true;
      break;
    case TimeCommand::kBack: SeekTo(now - kSeekStep);
    case TimeCommand::kForward: SeekTo(now + kSeekStep);
    case TimeCommand::kPreviousScene: SeekTo(SceneStart(now - kSceneGrace, 0));
    case TimeCommand::kNextScene: SeekTo(SceneStart(now, 1));
    case TimeCommand::kRestart: SeekTo(machine::Nanos{0});
  }
}

void TimeControl::AtFrame(machine::Nanos at) {
  if (!HoldsAt()) return;
  viewer_.Held(true, at);
  do {
    wall_.WaitForInput(std::nullopt);
    viewer_.TakeInput(at);
  } while (HoldsAt());
  viewer_.Held(false, at);
}

// Paused, and not the one frame a step lets through.
bool TimeControl::HoldsAt() {
  if (!paused_) return false;
  return !std::exchange(stepping_, false);
}

// The index of the scene playing at `at`: -1 before the first.
ptrdiff_t TimeControl::SceneIndexAt(machine::Nanos at) {
  const ShowMarks& marks = output_.MarksMayReplay();
  auto after = std::upper_bound(marks.scenes.begin(), marks.scenes.end(), at,
                                [](machine::Nanos t, const SceneMark& s) { return t < s.at; });
  return std::distance(marks.scenes.begin(), after) - 1;
}

// The start of the scene playing at `at`, or of the one `offset` scenes on:
// past the last scene, the show's end.
machine::Nanos TimeControl::SceneStart(machine::Nanos at, int offset) {
  ptrdiff_t index = SceneIndexAt(at) + offset;
  const ShowMarks& marks = output_.MarksMayReplay();
  if (index < 0) return machine::Nanos{0};
  if (index >= static_cast<ptrdiff_t>(marks.scenes.size())) return marks.length;
  return marks.scenes[static_cast<size_t>(index)].at;
}

std::string TimeControl::SceneAt(machine::Nanos at) {
  ptrdiff_t index = SceneIndexAt(at);
  return index < 0 ? std::string() : output_.MarksMayReplay().scenes[static_cast<size_t>(index)].name;
}

std::string TimeControl::Status(machine::Nanos at) {
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", machine::ToSeconds(at));
  std::string scene = SceneAt(at);
  return (paused_ ? "paused, " : "") + (scene.empty() ? std::string() : scene + ", ") + time;
}

}  // namespace host
