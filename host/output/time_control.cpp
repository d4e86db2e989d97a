#include "host/output/time_control.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace host {

void TimeControl::Command(TimeCommand command, machine::Nanos now) {
  switch (command) {
    case TimeCommand::kPlayPause:
      paused_ = !paused_;
      reverseFrom_.reset();
      break;
    case TimeCommand::kFrameStep:
      paused_ = true;
      ++steps_;
      break;
    case TimeCommand::kFrameBack: paused_ = true; Seek(output_.BoundaryBefore(), Landing::kFrameFrom);
    case TimeCommand::kBack: Seek(StepFrom(now) - kSeekStep, Landing::kFrameFrom);
    case TimeCommand::kForward: Seek(StepFrom(now) + kSeekStep, Landing::kFrameFrom);
    case TimeCommand::kPreviousScene: Seek(SceneStart(now - kSceneGrace, 0), Landing::kFrameFrom);
    case TimeCommand::kNextScene: Seek(SceneStart(now, 1), Landing::kFrameFrom);
    case TimeCommand::kRestart: Seek(machine::Nanos{0}, Landing::kFrameFrom);
  }
}

void TimeControl::SeekTo(machine::Nanos at) { Seek(at, Landing::kPictureAt); }

void TimeControl::Seek(machine::Nanos at, Landing landing) {
  steps_ = 0;
  output_.SeekTo(at, landing);
}

// A step counts from the moment the run went on from (the start or the last
// seek's target) while the frame it landed on is on show, so that steps add up.
machine::Nanos TimeControl::StepFrom(machine::Nanos now) const {
  return output_.OnLanding() ? output_.From() : now;
}

void TimeControl::Reverse(bool held) {
  if (!held) {
    if (!reverseFrom_) return;
    machine::Nanos reached = ReverseReached();
    reverseFrom_.reset();
    // A host slower than the display is let go where the hold reached, not on the last frame it drew.
    if (output_.BoundaryBefore() >= reached) Seek(reached, Landing::kFrameFrom);
  } else if (!reverseFrom_) {
    paused_ = true;
    reverseFrom_ = output_.Boundary();
    reverseWall_ = wall_.Now();
  }
}

void TimeControl::Scrub(bool held) {
  if (held && !pausedBeforeScrub_) {
    pausedBeforeScrub_ = paused_;
    paused_ = true;
    reverseFrom_.reset();
  } else if (!held && pausedBeforeScrub_) {
    paused_ = *std::exchange(pausedBeforeScrub_, std::nullopt);
  }
}

void TimeControl::AtFrame(machine::Nanos at) {
  if (!HoldsAt()) return;
  viewer_.Held(true, at);
  do {
    WaitWhileHeld();
    viewer_.TakeInput(at);
  } while (HoldsAt());
  viewer_.Held(false, at);
}

// For the viewer, or in reverse play for the moment of the frame before.
void TimeControl::WaitWhileHeld() {
  machine::Nanos before = output_.BoundaryBefore();
  if (!reverseFrom_ || before >= output_.Boundary()) return wall_.WaitForInput(std::nullopt);
  machine::Nanos due = reverseWall_ + (*reverseFrom_ - before);
  if (wall_.Now() < due) return wall_.WaitForInput(due);
  // The frame from there: a wake a little late still lands on the frame due.
  Seek(ReverseReached(), Landing::kFrameFrom);
}

// The moment reverse play at the display's rate has gone back to by now.
machine::Nanos TimeControl::ReverseReached() const {
  return std::max(machine::Nanos{0}, *reverseFrom_ - (wall_.Now() - reverseWall_));
}

// Paused, and not a frame that a step lets through.
bool TimeControl::HoldsAt() {
  if (!paused_) return false;
  if (steps_ == 0) return true;
  --steps_;
  return false;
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

// To the frame: show time to the millisecond and the frame boundary's number.
std::string TimeControl::Status(machine::Nanos at) {
  char time[48];
  std::snprintf(time, sizeof time, "%.3f s, frame %lld", machine::ToSeconds(at),
                static_cast<long long>(output_.FrameNumber()));
  std::string scene = SceneAt(at);
  return (paused_ ? "paused, " : "") + (scene.empty() ? std::string() : scene + ", ") + time;
}

}  // namespace host
