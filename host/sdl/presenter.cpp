#include "host/sdl/presenter.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>

#include "host/sdl/x11_display.h"

namespace host {
namespace {

constexpr int kAssumedRefreshHz = 60;

[[noreturn]] void FailWith(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
}

Size UsableDesktop() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return {0, 0};
  return {bounds.w, bounds.h};
}

void ShowCursorUnless(bool fullscreen) { SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE); }

bool SetFullscreen(SDL_Window* window, bool on) {
  if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::cerr << "vorl-intro: cannot " << (on ? "go to" : "leave") << " fullscreen: " << SDL_GetError()
              << "\n";
    return false;
  }
  ShowCursorUnless(on);
  return true;
}

RowSpan Union(RowSpan a, RowSpan b) {
  if (a.first >= a.end) return b;
  if (b.first >= b.end) return a;
  return {std::min(a.first, b.first), std::max(a.end, b.end)};
}

}  // namespace

Presenter::Presenter(std::optional<int> scale, bool fullscreen) {
  Size size = InitialWindowSize(scale, UsableDesktop());
  // Hidden until the renderer is made, which may have to make the window anew.
  window_.reset(SDL_CreateWindow("VORL intro - Alt+Enter fullscreen, F12 screenshot", SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
  if (!window_) FailWith("cannot open a window");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) FailWith("cannot draw in the window");
  SDL_RendererInfo info{};
  vsync_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  SDL_ShowWindow(window_.get());
  if (fullscreen) ToggleFullscreen();
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderPresent(renderer_.get());
  firstPresent_ = lastPresent_ = std::chrono::steady_clock::now();
}

void Presenter::ToggleFullscreen() {
  SDL_Window* window = window_.get();
  if (coveredFrom_) {
    SDL_SetWindowSize(window, coveredFrom_->w, coveredFrom_->h);
    SDL_SetWindowPosition(window, coveredFrom_->x, coveredFrom_->y);
    coveredFrom_.reset();
    ShowCursorUnless(false);
  } else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SetFullscreen(window, false);
  } else if (WindowManaged(window)) {
    SetFullscreen(window, true);
  } else {
    CoverDisplay();
  }
}

// Without a window manager, fullscreen is only a state that nobody acts on:
// the window keeps its size while SDL takes it for the display's. The window
// then covers the display itself.
void Presenter::CoverDisplay() {
  SDL_Window* window = window_.get();
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) != 0) return;
  coveredFrom_ = WindowPlace(window);
  SDL_SetWindowPosition(window, display.x, display.y);
  SDL_SetWindowSize(window, display.w, display.h);
  ShowCursorUnless(true);
}

void Presenter::Show(const machine::Frame& frame, RowSpan changed) {
  if (nativeSize_ != Size{frame.width, frame.height}) {
    nativeSize_ = {frame.width, frame.height};
    native_.assign(static_cast<size_t>(frame.width) * frame.height, 0);
    changed = {0, frame.height};
  }
  Pack(frame, changed);
  pending_ = Union(pending_, changed);
  Redraw();
}

void Presenter::Pack(const machine::Frame& frame, RowSpan rows) {
  size_t from = static_cast<size_t>(rows.first) * frame.width,
         to = static_cast<size_t>(rows.end) * frame.width;
  const uint8_t* rgb = frame.rgb.data() + from * 3;
  for (size_t i = from; i < to; ++i, rgb += 3)
    native_[i] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

void Presenter::Redraw() {
  auto picture = PictureInWindow();
  if (!picture || native_.empty()) return;
  Fit({picture->width, picture->height});
  RowSpan reach = scaler_.Reach(pending_);
  SDL_Rect band{0, reach.first, picture->width, reach.end - reach.first};
  void* pixels = nullptr;
  int pitch = 0;
  if (band.h > 0 && SDL_LockTexture(texture_.get(), &band, &pixels, &pitch) == 0) {
    scaler_.Scale(native_, pending_, static_cast<uint32_t*>(pixels),
                  static_cast<size_t>(pitch) / sizeof(uint32_t));
    SDL_UnlockTexture(texture_.get());
  }
  pending_ = {0, 0};
  Draw(*picture);
}

std::optional<Rect> Presenter::PictureInWindow() const {
  // Nothing is drawn where nobody sees it; the rows wait for the window to come back.
  if (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return std::nullopt;
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) return std::nullopt;
  Rect picture = PictureRect({width, height});
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  return picture;
}

void Presenter::Fit(Size picture) {
  if (scaler_.Picture() == picture && scaler_.Native() == nativeSize_) return;
  scaler_.Resize(nativeSize_, picture);
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   picture.width, picture.height));
  if (!texture_) FailWith("cannot make the picture's texture");
  pending_ = {0, nativeSize_.height};
}

// With vsync a present waits for the display's next refresh: at most one goes
// to each refresh period, a frame asked for sooner is held back to the next one
// rather than stall the machine.
bool Presenter::TooSoonForTheDisplay() const {
  if (!vsync_) return false;
  SDL_DisplayMode mode{};
  int hz =
      SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_.get()), &mode) == 0 ? mode.refresh_rate : 0;
  auto period =
      std::chrono::steady_clock::duration(std::chrono::seconds(1)) / (hz > 0 ? hz : kAssumedRefreshHz);
  auto now = std::chrono::steady_clock::now();
  return (now - firstPresent_) / period == (lastPresent_ - firstPresent_) / period;
}

void Presenter::Draw(const Rect& picture) {
  held_ = TooSoonForTheDisplay();
  if (held_) return;
  SDL_Rect where{picture.x, picture.y, picture.width, picture.height};
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  if (picture.width < width || picture.height < height) SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &where);
  SDL_RenderPresent(renderer_.get());
  lastPresent_ = std::chrono::steady_clock::now();
}

}  // namespace host
