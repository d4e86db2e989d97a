#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/sdl/seek_bar.h"
#include "host/sdl/window_canvas.h"
#include "host/view/picture_scaler.h"
#include "host/view/view_geometry.h"
#include "platform/machine/display.h"

namespace host {

using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>>;

// The show's window: each frame scaled in its look to the largest 4:3
// rectangle that fits, centred on black. The scaling is done here, row by changed row,
// straight into the canvas, so that a present costs at most one unscaled copy.
class Presenter {
 public:
  // Throws std::runtime_error when no window or canvas can be made.
  Presenter(std::optional<int> scale, bool fullscreen, Look look);

  // A new picture of which rows `changed` differ from the last one shown; it
  // is drawn again from there until the next.
  void Show(const machine::Picture& picture, RowSpan changed);
  // Draws the last frame again, as after a resize or an exposure.
  void Redraw() { Refresh(true); }
  // The bar over the picture from the next present on, or none: drawn in the
  // window's pixels only, never in the picture. False when it looks the same.
  bool ShowBar(std::optional<SeekBar::Look> look);
  // Presents what changed since the last present.
  void Update() { Refresh(false); }
  // The picture's size in the window's pixels, and where a point of the
  // window (as its events give it) lies in them.
  Size PictureSize() const;
  SDL_Point InPicture(int x, int y) const;
  // A frame was held back for the display's next refresh.
  bool Held() const { return held_; }
  void ToggleFullscreen();
  // Sharp to crt and back, drawn at once.
  void SwitchLook();
  Look Looks() const { return look_; }
  void Hide() { SDL_HideWindow(window_.get()); }
  void SetTitle(const std::string& title) { SDL_SetWindowTitle(window_.get(), title.c_str()); }

 private:
  void CoverDisplay();
  std::unique_ptr<WindowCanvas> MakeCanvas();
  std::unique_ptr<WindowCanvas> DrawThroughARenderer();
  // Scales the pending rows into the canvas and shows them; the whole window when `whole`.
  void Refresh(bool whole);
  void FitCanvas(Size output, const Rect& picture);
  void PaintRows(RowSpan reach, uint32_t* first, size_t pitch);
  bool TooSoonForTheDisplay() const;

  WindowHandle window_;
  std::unique_ptr<WindowCanvas> canvas_;
  Size output_{0, 0};
  Size nativeSize_{0, 0};
  const machine::Picture* picture_ = nullptr;
  RowSpan pending_{0, 0};  // native rows not yet scaled
  PictureScaler scaler_;
  Look look_;
  std::optional<SeekBar::Look> bar_;
  std::optional<SDL_Rect> coveredFrom_;  // where the window was before it covered the display
  bool held_ = false;
  std::chrono::steady_clock::time_point firstPresent_, lastPresent_;
};

}  // namespace host
