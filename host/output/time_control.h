#pragma once

#include <string>

#include "host/output/pacer.h"
#include "host/output/show_output.h"

namespace host {

// What a viewer can ask of the show's time, in every host that has a viewer.
enum class TimeCommand {
  kPlayPause,
  kFrameStep,  // while paused: one display frame on
  kFrameBack,  // while paused: one display frame back
  kBack,       // 5 s back
  kForward,    // 5 s on
  kPreviousScene,
  kNextScene,
  kRestart,
};

// A host's side of the hold: what it does when show time stops and runs again,
// and how it takes the viewer's input while it stands.
class Viewer {
 public:
  virtual ~Viewer() = default;
  // Show time stands still at `at` (`held`), or runs on from there.
  virtual void Held(bool held, machine::Nanos at) = 0;
  // Takes the input the viewer has given, its holds on show time by Command.
  virtual void TakeInput(machine::Nanos at) = 0;
};

// The viewer's hold on show time, as players and emulators give it: pause,
// a frame step, seeks and scenes. The seeks are the output unit's replays: a
// moment the viewer names shows the picture at it, and a step or a scene lands
// on the frame from its target (Landing).
class TimeControl {
 public:
  static constexpr machine::Nanos kSeekStep = std::chrono::seconds(5);
  // Within this of a scene's start, "previous" goes to the scene before it.
  static constexpr machine::Nanos kSceneGrace = std::chrono::seconds(1);

  // `paused`: the show stands still from its first frame boundary.
  TimeControl(ShowOutput& output, WallClock& wall, Viewer& viewer, bool paused = false)
      : output_(output), wall_(wall), viewer_(viewer), paused_(paused) {}

  // At the frame boundary `now`; a seek leaves the run (ShowOutput::SeekTo).
  void Command(TimeCommand command, machine::Nanos now);
  // To the picture on show at `at`: the seek bar's moment, a link's.
  [[noreturn]] void SeekTo(machine::Nanos at);
  // While `held`, the show plays backwards from the frame boundary on show at
  // the display's rate, silent, one frame back for each frame of wall time
  // (frames a slow seek passes are dropped); let go, it stays paused on the
  // frame the hold reached.
  void Reverse(bool held);
  // While `held` (a drag of the window's bar), the show stands, silent, for
  // the seeks the drag makes; let go, it plays on if it played before.
  void Scrub(bool held);
  // At each frame boundary, after its picture: while the show is held, waits
  // here for the viewer, until a command lets show time run on or leaves the run.
  void AtFrame(machine::Nanos at);
  bool Paused() const { return paused_; }
  // The scene playing at show time `at`, and the title that says where the show is.
  std::string SceneAt(machine::Nanos at);
  std::string Status(machine::Nanos at);

 private:
  [[noreturn]] void Seek(machine::Nanos at, Landing landing);
  bool HoldsAt();
  void WaitWhileHeld();
  machine::Nanos ReverseReached() const;
  machine::Nanos StepFrom(machine::Nanos now) const;
  machine::Nanos SceneStart(machine::Nanos at, int offset);
  ptrdiff_t SceneIndexAt(machine::Nanos at);

  ShowOutput& output_;
  WallClock& wall_;
  Viewer& viewer_;
  bool paused_;
  int steps_ = 0;  // frames to let through, one for each step asked for
  std::optional<machine::Nanos> reverseFrom_;
  machine::Nanos reverseWall_{0};  // when reverse play began
  std::optional<bool> pausedBeforeScrub_;
};

}  // namespace host
