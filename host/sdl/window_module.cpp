#include "host/window_module.h"

#include "host/sdl/window_host.h"

extern "C" [[gnu::visibility("default")]] bool vorl_run_in_window(const host::Options* options, int* status) {
  static_assert(std::is_same_v<decltype(vorl_run_in_window), host::WindowEntry>);
  auto ended = host::RunInWindow(*options);
  if (ended) *status = *ended;
  return ended.has_value();
}
