#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/view/sharp_scaler.h"
#include "host/view/view_geometry.h"
#include "platform/machine/display.h"

namespace host {

template <auto Destroy>
struct SdlDeleter {
  void operator()(auto* object) const { Destroy(object); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_DestroyTexture>>;

// The show's window: each frame sharply scaled to the largest 4:3 rectangle
// that fits, centred on black. The scaling is done here, row by changed row,
// so that a present costs the renderer one unscaled copy.
class Presenter {
 public:
  // Throws std::runtime_error when no window or renderer can be made.
  Presenter(std::optional<int> scale, bool fullscreen);

  // A new frame of which rows `changed` differ from the last one shown.
  void Show(const machine::Frame& frame, RowSpan changed);
  // Draws the last frame again, as after a resize or an exposure.
  void Redraw();
  // A frame was held back for the display's next refresh.
  bool Held() const { return held_; }
  void ToggleFullscreen();
  void Hide() { SDL_HideWindow(window_.get()); }

 private:
  void CoverDisplay();
  void Pack(const machine::Frame& frame, RowSpan rows);
  std::optional<Rect> PictureInWindow() const;
  void Fit(Size picture);
  bool TooSoonForTheDisplay() const;
  void Draw(const Rect& picture);

  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle texture_;
  Size nativeSize_{0, 0};
  std::vector<uint32_t> native_;
  RowSpan pending_{0, 0};  // native rows not yet scaled
  SharpScaler scaler_;
  std::optional<SDL_Rect> coveredFrom_;  // where the window was before it covered the display
  bool vsync_ = false;
  bool held_ = false;
  std::chrono::steady_clock::time_point firstPresent_, lastPresent_;
};

}  // namespace host
