#include "host/sdl/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "host/png/png_file.h"
#include "host/program/run_program.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/presenter.h"
#include "host/sdl/window_clock.h"
#include "host/sdl/window_show.h"
#include "host/sdl/x11_display.h"
#include "host/session/stop_signals.h"

namespace host {
namespace {

// Drivers that show a picture; SDL falls back to ones that draw nowhere.
constexpr std::string_view kShowingDrivers[] = {"x11", "wayland", "KMSDRM"};

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// SDL asks only the display servers named, unless SDL_VIDEODRIVER says otherwise:
// the rest would draw nowhere or complain on standard error.
std::string DriversNamed() {
  std::string drivers = Set("DISPLAY") ? "x11" : "";
  if (Set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

class SdlVideo {
 public:
  SdlVideo() {
    // Signals are the host's: the show ends through its own end on one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, DriversNamed().c_str());
    ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  // Closing a display that has gone would end the process in Xlib.
  ~SdlVideo() {
    if (!DisplayLost()) SDL_Quit();
  }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  bool Ready() const { return ready_; }
  bool ShowsWindows() const {
    return std::ranges::find(kShowingDrivers, SDL_GetCurrentVideoDriver()) != std::end(kShowingDrivers);
  }

 private:
  bool ready_ = false;
};

std::nullopt_t NoDisplay(const std::string& why) {
  std::cerr << "vorl-intro: no display (" << why << "), running headless\n";
  return std::nullopt;
}

int ShowIn(Presenter& presenter, const Options& options, ShowRunner run) {
  ShowOutput output(options, HostKind::kWindow, WritePngFile);
  auto audio = output.Pc().soundCard ? AudioOutput::OpenDefaultDevice() : nullptr;
  // A video is the show as it plays: its time is not the viewer's to move.
  CaptureSettings capture{options.captureDir.empty() ? "." : options.captureDir, options.screenshotSize};
  WindowClock wall;
  WindowShow show(output, wall, presenter, audio.get(), capture, {!options.recordVideo, options.paused});
  // The window goes at once, unless it is left on a failure's text screen;
  // closing the devices and files takes a little longer.
  std::optional<std::string> failure;
  int status = run(options, output, [&](const ProgramEnded& end) {
    if (DisplayLost()) return;
    if (end.reason == EndReason::Message || end.reason == EndReason::Fatal)
      failure = end.message;
    else
      presenter.Hide();
  });
  if (failure) show.ShowUntilAKey(*failure);
  // A signal while the failure is shown ends that wait too, and gives its status.
  return ExitStatus(status);
}

}  // namespace

std::optional<int> RunInWindow(const Options& options, ShowRunner run) {
  SdlVideo video;
  if (!video.Ready()) return NoDisplay(SDL_GetError());
  if (!video.ShowsWindows())
    return NoDisplay(std::string("the video driver ") + SDL_GetCurrentVideoDriver() + " shows no window");
  std::unique_ptr<Presenter> presenter;
  try {
    presenter =
        std::make_unique<Presenter>(options.scale, options.fullscreen, options.look.value_or(Look::kSharp));
  } catch (const std::runtime_error& error) {
    return NoDisplay(error.what());
  }
  int status = ShowIn(*presenter, options, run);
  // Taking a window down waits for its display to answer: not one that has gone.
  if (DisplayLost()) presenter.release();
  return status;
}

bool EnterWindow(int argc, const char* const* argv, ShowRunner run, int* status) {
  try {
    Options options = ParsedOptions(argc, argv);
    auto ended = RunInWindow(options, run);
    if (ended) *status = LeaveModule(*ended);
    return ended.has_value();
  } catch (const std::exception& error) {
    *status = ReportUnanswered(error);
    return true;
  }
}

}  // namespace host
