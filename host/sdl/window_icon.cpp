#include "host/sdl/window_icon.h"

#include <cstdint>

namespace host {
namespace {

constexpr int kIconSize = 32;
// RGBA rows, made from docs/logo.png at build time.
const uint8_t kIconPixels[kIconSize * kIconSize * 4] = {
#include "window_icon.inc"
};

}  // namespace

void SetWindowIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(kIconPixels), kIconSize, kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace host
