#pragma once

#include <cstdint>
#include <vector>

#include "host/view/screen_watch.h"
#include "host/web/page_audio.h"
#include "platform/machine/display.h"
#include "platform/machine/machine.h"

namespace host {

// The machine's frame boundaries in the page: each one sends the card's output
// on, takes the visitor's keys and, while show time is ahead of the wall clock,
// shows the picture and waits for the page's next display frame.
class PageShow {
 public:
  // Behind the wall clock by more than this, show time is pulled up: the page
  // was held back (a hidden tab, a stall), and what it missed is not made up.
  static constexpr double kMaxLagMs = 100;

  // `audio` may be null: the show is then silent.
  PageShow(machine::Machine& pc, PageAudio* audio);
  ~PageShow();
  PageShow(const PageShow&) = delete;
  PageShow& operator=(const PageShow&) = delete;

  // Shows the display as it stands; show time from here on runs with the wall clock.
  void Start();
  // Shows what changed on the display since it was last shown.
  void PresentChanges();

 private:
  void OnFrame();
  void Pace();
  void TakeKeys();

  machine::Machine& pc_;
  PageAudio* audio_;
  ScreenWatch watch_;
  machine::Frame frame_;
  std::vector<uint8_t> rgba_;
  double wallAtShowZero_ = 0;
  machine::Nanos lastFrameAt_{0};
  int listener_;
  bool inFrame_ = false;
};

}  // namespace host
