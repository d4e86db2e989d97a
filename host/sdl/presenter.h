#pragma once

#include <SDL.h>

#include <memory>
#include <optional>

#include "host/sdl/view_geometry.h"
#include "platform/machine/display.h"

namespace host {

template <auto Destroy>
struct SdlDeleter {
  void operator()(auto* object) const { Destroy(object); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_DestroyTexture>>;

// The show's window. Each frame is scaled by nearest neighbour to the largest
// whole multiple of its native size that fits, then linearly over the last
// fraction to the 4:3 picture rectangle, centred on black.
class Presenter {
 public:
  // Throws std::runtime_error when no window or renderer can be made.
  Presenter(std::optional<int> scale, bool fullscreen);

  void Show(const machine::Frame& frame);
  // Draws the last frame again, as after a resize or an exposure.
  void Redraw();
  void ToggleFullscreen();

 private:
  void Upload(const machine::Frame& frame);
  void DrawScaled(const SDL_Rect& picture);
  SDL_Texture* WholeScaledTexture(Size size);

  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle native_;
  TextureHandle wholeScaled_;
  Size nativeSize_{0, 0};
  Size wholeScaledSize_{0, 0};
};

}  // namespace host
