#pragma once

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "host/sdl/audio_output.h"
#include "host/sdl/pacer.h"
#include "host/sdl/presenter.h"
#include "host/view/screen_watch.h"
#include "platform/machine/display.h"
#include "platform/machine/machine.h"

namespace host {

// The machine's frame boundaries in the window: each one sends the sound card's
// output on, paces show time to the wall clock, takes the window's events and
// presents a changed picture.
class WindowShow {
 public:
  // `audio` may be null: the show is then silent. F12 screenshots go to `captureFolder`.
  WindowShow(machine::Machine& pc, Presenter& presenter, AudioOutput* audio,
             std::filesystem::path captureFolder);
  ~WindowShow();
  WindowShow(const WindowShow&) = delete;
  WindowShow& operator=(const WindowShow&) = delete;

  // Shows the display as it stands; show time from here on runs with the wall clock.
  void Start();
  // After the end by a failure: the message on the text screen that the end
  // left, until a key or the window is closed.
  void ShowUntilAKey(std::string_view message);

 private:
  void OnFrame();
  void PresentChanges();
  void HandleEvents();
  void HandleKey(const SDL_KeyboardEvent& key);
  void HandleWindowEvent(const SDL_WindowEvent& window);
  std::optional<machine::KeyStroke> TakeKey(const SDL_KeyboardEvent& key);

  machine::Machine& pc_;
  Presenter& presenter_;
  AudioOutput* audio_;
  std::filesystem::path captureFolder_;
  SteadyWallClock wall_;
  Pacer pacer_;
  ScreenWatch watch_;
  machine::Frame frame_;
  machine::Nanos lastFrameAt_{0};
  bool inFrame_ = false;
  int listener_;
};

}  // namespace host
