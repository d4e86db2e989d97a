#pragma once

#include <cstdint>
#include <vector>

#include "host/output/pacer.h"
#include "host/output/show_output.h"

namespace host {

// The show on the page, as one of the output unit's sinks: at each frame
// boundary the card's sound goes to the page, the visitor's keys come in, and
// while show time is ahead of the wall clock the picture is shown and the page's
// next display frame is waited for.
class PageShow final : public ShowSink, WallClock {
 public:
  // Behind the wall clock by more than this, show time is pulled up: the page
  // was held back (a hidden tab, a stall), and what it missed is not made up.
  static constexpr machine::Nanos kMaxLag = std::chrono::milliseconds(100);

  // `sound`: whether the page can play the card's sound.
  PageShow(ShowOutput& output, bool sound);
  PageShow(const PageShow&) = delete;
  PageShow& operator=(const PageShow&) = delete;

  void Begin(machine::Nanos at) override;
  void Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos at) override;
  void Sound(const AudioStretch& stretch) override;
  void Frame(machine::Nanos at) override;
  // Shows what changed on the display since it was last shown.
  void Present();

 private:
  machine::Nanos Now() const override;
  // The page's next display frame, with the picture on it.
  void SleepUntil(machine::Nanos when) override;
  void TakeKeys();

  ShowOutput& output_;
  bool sound_;
  Pacer pacer_;
  const machine::Picture* picture_ = nullptr;
  bool changed_ = false;
  bool beginning_ = false;
  std::vector<uint8_t> rgba_;
};

}  // namespace host
