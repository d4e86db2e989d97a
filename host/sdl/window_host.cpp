#include "host/sdl/window_host.h"

#include <SDL.h>

#include <iostream>
#include <string>

#include "host/sdl/audio_output.h"
#include "host/sdl/presenter.h"
#include "host/sdl/window_show.h"
#include "host/show_session.h"
#include "host/video/video_export.h"

namespace host {
namespace {

class SdlVideo {
 public:
  SdlVideo() : ready_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  bool Ready() const { return ready_; }

 private:
  bool ready_;
};

std::nullopt_t NoDisplay(const std::string& why) {
  std::cerr << "vorl-intro: no display (" << why << "), running headless\n";
  return std::nullopt;
}

}  // namespace

std::optional<int> RunInWindow(const Options& options) {
  SdlVideo video;
  if (!video.Ready()) return NoDisplay(SDL_GetError());
  std::optional<Presenter> presenter;
  try {
    presenter.emplace(options.scale, options.fullscreen);
  } catch (const std::runtime_error& error) {
    return NoDisplay(error.what());
  }
  ShowSession session(options, HostKind::kWindow);
  auto audio = session.Pc().soundCard ? AudioOutput::OpenDefaultDevice() : nullptr;
  WindowShow show(session.Pc(), *presenter, audio.get(),
                  options.captureDir.empty() ? "." : options.captureDir);
  show.Start();
  // The window goes at once; closing the devices and files takes a little longer.
  return RunShowRecording(options, session, [&] { presenter->Hide(); });
}

}  // namespace host
