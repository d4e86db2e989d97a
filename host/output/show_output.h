#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "host/cli/command_line.h"
#include "host/marks/show_marks.h"
#include "host/output/show_sink.h"
#include "host/session/show_session.h"
#include "host/view/screen_watch.h"

namespace host {

// Where a run that goes on from show time T lands: the frame boundary from
// which the sinks take the show.
enum class Landing {
  // The picture on show at T, as a screenshot at T has it: the last boundary at
  // or before T. For a moment the viewer names (a number, the seek bar, a link).
  kPictureAt,
  // The frame from T: the first boundary at or after T. For a step's target and
  // a scene's start, which land on the frame after them.
  kFrameFrom,
};

// The output unit between the machine and every host: it runs the show and
// hands each shown output (a ShowSink) the picture and the sound at the
// display's frame boundaries, from any moment a host asks for. The machine is
// deterministic, so a moment is reached exactly by running the show again from
// its start with the viewer's inputs at their show times, as fast as the machine
// goes, and the outputs take the show from there.
class ShowOutput {
 public:
  // An input of the viewer's, at the frame boundary it was given at.
  struct Input {
    machine::Nanos boundary, next;                          // the boundary, and the one after it
    std::variant<machine::KeyStroke, machine::Nanos> what;  // a key, or show time pulled up to
  };

  ShowOutput(const Options& options, HostKind host, PngWriter writePng);
  ~ShowOutput();
  ShowOutput(const ShowOutput&) = delete;
  ShowOutput& operator=(const ShowOutput&) = delete;

  // Before Run; a sink stays through every replay, until it is removed.
  void AddSink(ShowSink& sink);
  void RemoveSink(ShowSink& sink);
  // The machine of the run under way.
  machine::Machine& Pc() { return session_.Pc(); }
  const ShowSession& Session() const { return session_; }
  timeline::Listeners& Timeline() { return session_.Timeline(); }
  // The viewer's inputs so far, in the order given.
  const std::vector<Input>& Inputs() const { return inputs_; }
  // The show from --start-at (or 0) to its end or --stop-at: a seek on the way
  // runs it again. A moment lands on the picture at it, a scene on its first
  // frame. Throws std::invalid_argument for a moment outside the show.
  ProgramEnded Run();

  // For a sink's Frame: the viewer's inputs, given to the machine now and at the
  // same frame boundary in every replay that reaches it.
  void PushKey(machine::KeyStroke stroke);
  void PullUpTo(machine::Nanos when);
  // Leaves the run under way for one that goes on from show time `at` (kept
  // inside the show), landing as `landing` says; the inputs given at the frame
  // it lands on or after are forgotten.
  [[noreturn]] void SeekTo(machine::Nanos at, Landing landing);
  // The frame boundary under way, and the one before it (0 at the first): the
  // same in every replay that reaches them.
  machine::Nanos Boundary() const { return frameAt_; }
  // How many frame boundaries the show has passed, this one counted.
  int64_t FrameNumber() const { return frameNumber_; }
  machine::Nanos BoundaryBefore() const { return boundaryBefore_; }
  // The moment this run goes on from (the start, or a seek's target), and
  // whether the boundary under way is the one it landed on.
  machine::Nanos From() const { return liveFrom_; }
  bool OnLanding() const { return landing_ == frameAt_; }
  // Hands the sinks the display as it stands, as after the end.
  void Refresh();
  // How the run ended, for the sinks' End; nothing while it goes on.
  const std::optional<ProgramEnded>& Ended() const { return ended_; }

  // The show's scenes, captions and length, as a quiet run of it tells them.
  // The quiet run takes the platform's one machine: asked for in the middle of
  // a run, they leave it for a replay to the frame boundary under way.
  const ShowMarks& MarksMayReplay();
  bool HasMarks() const { return marks_.has_value(); }
  // Where the part from --start-at begins (0 without it): a scene at its start, a
  // moment at the boundary of the picture on show at it, where the run lands, as a
  // quiet run finds it. Like the marks, asked for in the middle of a run it replays.
  machine::Nanos PartStartMayReplay();
  // Runs `aside` (another run of the show, quiet to this one's sinks), which
  // takes the platform's one machine: asked for in the middle of a run, it
  // leaves it for a replay to the frame boundary under way.
  void AsideMayReplay(const std::function<void()>& aside);
  // The viewer's keys so far, at the frame boundaries they were given at, as
  // every replay gives them.
  std::vector<TimedKey> KeysGiven() const;
  // For a host that would show its first picture before the marks are found:
  // they are then found when first asked for, not before the run.
  void FindMarksLater() { marksLater_ = true; }
  // The show time that `moment` names; throws std::invalid_argument where it
  // is outside the show or names no scene of it.
  machine::Nanos Resolve(const ShowMoment& moment, std::string_view flag);

 private:
  class SinkSound;
  class CardTap;

  ProgramEnded RunFrom(machine::Nanos from, std::optional<machine::Nanos> stop);
  void Attach(machine::Nanos from);
  bool LandsAt(machine::Nanos boundary);
  machine::Nanos FrameAfter();
  void OnFrame();
  void ApplyInputs(machine::Nanos boundary);
  void GoLive(machine::Nanos at);
  void HandSound(machine::Nanos upTo);
  void HandPicture(machine::Nanos at);

  const Options& options_;
  Options quiet_;  // the same show, for its marks
  ShowSession session_;
  std::optional<ShowMarks> marks_;
  std::vector<ShowSink*> sinks_;
  std::vector<std::unique_ptr<SinkSound>> sound_;
  std::unique_ptr<CardTap> tap_;
  std::optional<machine::AudioFormat> format_;
  std::vector<Input> inputs_;
  size_t nextInput_ = 0;
  ScreenWatch watch_;
  machine::Picture picture_;
  machine::Nanos liveFrom_{0}, lastFrameAt_{0}, frameAt_{0}, boundaryBefore_{0};
  Landing landsBy_ = Landing::kPictureAt;
  std::optional<machine::Nanos> landing_;
  std::optional<ProgramEnded> ended_;
  int64_t frameNumber_ = 0;
  bool live_ = false;
  bool running_ = false;
  bool marksLater_ = false;
  bool inFrame_ = false;
  int listener_ = -1;
};

}  // namespace host
