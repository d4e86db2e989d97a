#include "host/modules/window_module.h"
#include "host/sdl/window_host.h"
#include "host/video/video_export.h"

namespace {

int RunShowRecording(const host::Options& options, host::ShowOutput& output,
                     const std::function<void(const ProgramEnded&)>& ended) {
  return host::RunShowRecording(options, output, ended);
}

}  // namespace

// The window host with the video export, loaded in place of the plain one when a video is asked for.
extern "C" [[gnu::visibility("default")]] bool vorl_run_in_window(int argc, const char* const* argv,
                                                                  int* status) {
  static_assert(std::is_same_v<decltype(vorl_run_in_window), host::WindowEntry>);
  return host::EnterWindow(argc, argv, RunShowRecording, status);
}
