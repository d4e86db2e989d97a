#pragma once

#include <string>

#include "host/output/show_output.h"

namespace host {

// What a viewer can ask of the show's time, in every host that has a viewer.
enum class TimeCommand {
  kPlayPause,
  kFrameStep,  // while paused: one display frame on
  kBack,       // 5 s back
  kForward,    // 5 s on
  kPreviousScene,
  kNextScene,
  kRestart,
};

// The viewer's hold on show time, as players and emulators give it: pause,
// a frame step, seeks and scenes. The seeks are the output unit's replays.
class TimeControl {
 public:
  static constexpr machine::Nanos kSeekStep = std::chrono::seconds(5);
  // Within this of a scene's start, "previous" goes to the scene before it.
  static constexpr machine::Nanos kSceneGrace = std::chrono::seconds(1);

  explicit TimeControl(ShowOutput& output) : output_(output) {}

  // At the frame boundary `now`; a seek leaves the run (ShowOutput::SeekTo).
  void Command(TimeCommand command, machine::Nanos now);
  [[noreturn]] void SeekTo(machine::Nanos at) { output_.SeekTo(at); }
  // Whether show time should stand still at this frame boundary: paused, and
  // not the one frame a step lets through.
  bool HoldsAt();
  bool Paused() const { return paused_; }
  // The scene playing at show time `at`, and the title that says where the show is.
  std::string SceneAt(machine::Nanos at);
  std::string Status(machine::Nanos at);

 private:
  machine::Nanos SceneStart(machine::Nanos at, int offset);

  ShowOutput& output_;
  bool paused_ = false;
  bool stepping_ = false;
};

}  // namespace host
