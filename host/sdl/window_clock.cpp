#include "host/sdl/window_clock.h"

#include <SDL.h>

#include <algorithm>
#include <thread>

namespace host {
namespace {

constexpr machine::Nanos kLookEvery = std::chrono::milliseconds(50);

}  // namespace

machine::Nanos WindowClock::Now() const {
  return std::chrono::duration_cast<machine::Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

void WindowClock::SleepUntil(machine::Nanos when) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

void WindowClock::WaitForInput(std::optional<machine::Nanos> until) {
  machine::Nanos wait = until ? std::clamp(*until - Now(), machine::Nanos{0}, kLookEvery) : kLookEvery;
  // Rounded up, so that a wait to `until` does not wake just before it.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

}  // namespace host
