#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/output/pacer.h"
#include "host/output/show_output.h"
#include "host/output/time_control.h"
#include "host/web/page_view.h"

namespace host {

// The show on the page, as one of the output unit's sinks: at each frame
// boundary the card's sound goes to the page, the visitor's keys come in, and
// while show time is ahead of the wall clock the page waits by a timer for the
// boundary's moment and then shows what changed. Nothing changed, nothing is
// drawn, and the machine runs on a little further before the page waits: the
// page asks for no display frame of its own, and wakes seldom while the picture holds.
// The visitor's holds on show time (pause, a frame step, seeks, scenes) are taken
// at the boundaries too; while paused the page waits for the visitor alone.
class PageShow final : public ShowSink, WallClock, Viewer {
 public:
  // Behind the wall clock by more than this, show time is pulled up: the page
  // was held back (a hidden tab, a stall), and what it missed is not made up.
  static constexpr machine::Nanos kMaxLag = std::chrono::milliseconds(100);
  // With nothing new to show, show time may run ahead of the wall clock by this
  // much: the keys the visitor gives meanwhile reach the show this much later.
  static constexpr machine::Nanos kRunAhead = std::chrono::milliseconds(50);

  // `sound`: whether the page can play the card's sound; `options`: the run's.
  PageShow(ShowOutput& output, PageView& view, const Options& options, bool sound);
  PageShow(const PageShow&) = delete;
  PageShow& operator=(const PageShow&) = delete;

  void Begin(machine::Nanos at) override;
  void Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos at) override;
  void Sound(const AudioStretch& stretch) override;
  void Frame(machine::Nanos at) override;
  void End(machine::Nanos at) override { endedAt_ = at; }
  machine::Nanos EndedAt() const { return endedAt_; }
  // Shows what changed on the display since it was last shown.
  void Present() { view_.Show(); }

 private:
  machine::Nanos Now() const override;
  // The boundary's moment, with its picture on the page.
  void SleepUntil(machine::Nanos when) override;
  void WaitForInput(std::optional<machine::Nanos> until) override;
  void Held(bool held, machine::Nanos at) override;
  void TakeInput(machine::Nanos at) override;
  void TakeKeys();
  void SendMarks();
  void Tell(machine::Nanos at);
  void TakeCommands(machine::Nanos at);
  void Resume(machine::Nanos at);
  void SaveClip(std::string_view part, machine::Nanos at);

  ShowOutput& output_;
  PageView& view_;
  const Options& options_;
  bool sound_;
  Pacer onTime_;    // for a boundary with a picture to show
  Pacer runAhead_;  // for one without
  TimeControl control_;
  bool beginning_ = false;
  bool marksSent_ = false;
  bool leftForAside_ = false;  // for the marks or a clip: the replay back is under way
  bool shown_ = false;         // a picture is on the page
  std::string scene_;          // the scene the page was told of
  machine::Nanos toldTo_{0};   // the lines that stood whole up to here were told
  machine::Nanos endedAt_{0};
  std::optional<std::string> waiting_;  // a command taken before a replay to find the marks
};

}  // namespace host
