#pragma once

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/output/pacer.h"
#include "host/output/show_output.h"
#include "host/output/time_control.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/presenter.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/seek_bar.h"

namespace host {

// The show in the window, as one of the output unit's sinks: at each frame
// boundary the sound goes to the device, show time is paced to the wall clock,
// the window's events and keys are taken, and a changed picture is presented.
// While the viewer holds the show, the frame boundary waits for their events.
class WindowShow final : public ShowSink, Viewer {
 public:
  // What the viewer may do with show time, and how the window begins.
  struct Hold {
    bool seeks = true;
    bool paused = false;
  };
  // `audio` may be null: the show is then silent. F12 writes screenshots as
  // `capture` says.
  WindowShow(ShowOutput& output, WallClock& wall, Presenter& presenter, AudioOutput* audio,
             CaptureSettings capture, Hold hold);
  WindowShow(const WindowShow&) = delete;
  WindowShow& operator=(const WindowShow&) = delete;

  void Begin(machine::Nanos at) override;
  void Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos at) override;
  void Sound(const AudioStretch& stretch) override;
  int SoundRepeat(const machine::AudioFormat& format) const override;
  void Frame(machine::Nanos at) override;

  // After the end by a failure: the message on the text screen that the end
  // left, until a key or the window is closed.
  void ShowUntilAKey(std::string_view message);

 private:
  void Held(bool held, machine::Nanos at) override;
  void TakeInput(machine::Nanos at) override;
  void Present();
  void LookForAnEnd();
  void HandleEvents(machine::Nanos at);
  void HandleEvent(const SDL_Event& event, machine::Nanos at);
  void HandleWindowEvent(const SDL_WindowEvent& window);
  void HandleMouse(const SDL_Event& event);
  void ShowBar(machine::Nanos at);
  std::optional<TimeCommand> TimeCommandFor(const SDL_KeyboardEvent& key) const;
  std::optional<machine::KeyStroke> TakeKey(const SDL_KeyboardEvent& key);
  void ShowStatus(machine::Nanos at);

  ShowOutput& output_;
  WallClock& wall_;
  Presenter& presenter_;
  AudioOutput* audio_;
  CaptureSettings capture_;
  bool seeks_;
  Pacer pacer_;
  TimeControl control_;
  const machine::Picture* picture_ = nullptr;
  RowSpan pending_{0, 0};
  std::string status_;
  bool beginning_ = false;
  SeekBar bar_;
  Size barFitted_{0, 0};
  bool barMoved_ = false;  // the bar looks other than in the last present
  bool barSeeks_ = false;  // a press, drag or release of the thumb since the last seek
};

}  // namespace host
