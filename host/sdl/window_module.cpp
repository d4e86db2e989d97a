/*
 * Offers a loader one C symbol that plays the show in a window without the video export. Its
 * runner plays the output to the end, calls `ended`, and only then reports the end.
 */
#include "host/modules/window_module.h"

#include "host/sdl/window_host.h"

namespace {

int RunShow(const host::Options&, host::ShowOutput& output,
            const std::function<void(const ProgramEnded&)>& ended) {
  ProgramEnded end = output.Run();
  ended(end);
  return host::ReportEnd(end);
}

}  // namespace

extern "C" [[gnu::visibility("default")]] bool vorl_run_in_window(int argc, const char* const* argv,
                                                                  int* status) {
  static_assert(std::is_same_v<decltype(vorl_run_in_window), host::WindowEntry>);
  return host::EnterWindow(argc, argv, RunShow, status);
}
