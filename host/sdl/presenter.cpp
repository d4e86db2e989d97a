#include "host/sdl/presenter.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>

#include "host/sdl/window_icon.h"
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

}  // namespace

Presenter::Presenter(std::optional<int> scale, bool fullscreen, Look look) : look_(look) {
  Size size = InitialWindowSize(scale, UsableDesktop());
  // Hidden until the canvas is made: a renderer may have to make the window anew.
  window_.reset(SDL_CreateWindow("VORL intro - Alt+Enter fullscreen, F12 screenshot, Alt+P pause",
                                 SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
  if (!window_) FailWith("cannot open a window");
  WatchForDisplayLoss(window_.get());
  canvas_ = MakeCanvas();
  SetWindowIcon(window_.get());
  SDL_ShowWindow(window_.get());
  if (fullscreen) ToggleFullscreen();
  if (auto output = canvas_->Output()) FitCanvas(*output, PictureRect(*output));
  canvas_->Present(true);
  firstPresent_ = lastPresent_ = std::chrono::steady_clock::now();
}

// Where every renderer draws on the CPU, a renderer only adds copies: the
// picture goes straight into the window's own pixels, and only its changed
// rows go to the screen.
std::unique_ptr<WindowCanvas> Presenter::MakeCanvas() {
  // The window's pixels as plain memory rather than another renderer's texture,
  // unless the environment says otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  RendererHandle renderer;
  if (HasGraphicsDevice()) {
    renderer.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer) FailWith("cannot draw in the window");
    if (!DrawsOnTheCpu(renderer.get())) return std::make_unique<TextureCanvas>(std::move(renderer));
    renderer.reset();
  }
  auto surface = std::make_unique<SurfaceCanvas>(window_.get());
  if (auto output = surface->Output(); output && surface->Fit(*output, PictureRect(*output))) return surface;
  return DrawThroughARenderer();
}

std::unique_ptr<WindowCanvas> Presenter::DrawThroughARenderer() {
  std::cerr << "vorl-intro: cannot draw straight into the window (" << SDL_GetError()
            << "), drawing through a renderer\n";
  RendererHandle renderer(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer) FailWith("cannot draw in the window");
  return std::make_unique<TextureCanvas>(std::move(renderer));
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

void Presenter::SwitchLook() {
  look_ = look_ == Look::kSharp ? Look::kCrt : Look::kSharp;
  Refresh(true);
}

void Presenter::Show(const machine::Picture& picture, RowSpan changed) {
  picture_ = &picture;
  if (nativeSize_ != Size{picture.width, picture.height}) {
    nativeSize_ = {picture.width, picture.height};
    changed = {0, picture.height};
  }
  pending_ = Union(pending_, changed);
  Refresh(false);
}

void Presenter::Refresh(bool whole) {
  // Nothing is drawn where nobody sees it; the rows wait for the window to come back.
  if (!picture_ || SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
  auto output = canvas_->Output();
  if (!output) return;
  Rect picture = PictureRect(*output);
  if (picture.width <= 0 || picture.height <= 0) return;
  if (*output != output_ || scaler_.Native() != nativeSize_ || scaler_.Looks() != look_) {
    FitCanvas(*output, picture);
    scaler_.Resize(nativeSize_, {picture.width, picture.height}, look_);
    pending_ = {0, nativeSize_.height};
    whole = true;
  }
  RowSpan reach = scaler_.Reach(pending_);
  if (reach.first < reach.end)
    canvas_->Paint(reach, [&](uint32_t* first, size_t pitch) { PaintRows(reach, first, pitch); });
  pending_ = {0, 0};
  held_ = TooSoonForTheDisplay();
  if (held_) return;
  canvas_->Present(whole);
  lastPresent_ = std::chrono::steady_clock::now();
}

void Presenter::PaintRows(RowSpan reach, uint32_t* first, size_t pitch) {
  scaler_.Scale(picture_->pixels, pending_, first, pitch);
  // A bar fitted to a larger picture waits for its new place.
  Size picture = scaler_.Picture();
  if (bar_ && bar_->band.width <= picture.width && bar_->band.y + bar_->band.height <= picture.height)
    DrawBar(*bar_, reach, first, pitch);
}

// The bar's rows, the old and the new, are scaled again from the picture
// before the bar is drawn over them.
bool Presenter::ShowBar(std::optional<SeekBar::Look> look) {
  if (look == bar_) return false;
  int top = scaler_.Picture().height;
  for (const auto& each : {look, bar_})
    if (each) top = std::min(top, each->band.y);
  bar_ = std::move(look);
  Size picture = scaler_.Picture();
  if (picture.height > 0 && top < picture.height) {
    int native = top * nativeSize_.height / picture.height;
    while (native > 0 && scaler_.Reach({native, nativeSize_.height}).first > top) --native;
    pending_ = Union(pending_, {native, nativeSize_.height});
  }
  return true;
}

Size Presenter::PictureSize() const {
  auto output = canvas_->Output();
  if (!output) return {0, 0};
  Rect picture = PictureRect(*output);
  return {picture.width, picture.height};
}

SDL_Point Presenter::InPicture(int x, int y) const {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_.get(), &width, &height);
  auto output = canvas_->Output();
  if (!output || width <= 0 || height <= 0) return {x, y};
  Rect picture = PictureRect(*output);
  return {x * output->width / width - picture.x, y * output->height / height - picture.y};
}

void Presenter::FitCanvas(Size output, const Rect& picture) {
  output_ = output;
  if (canvas_->Fit(output, picture)) return;
  canvas_ = DrawThroughARenderer();
  if (!canvas_->Fit(output, picture)) FailWith("cannot make the picture's texture");
}

// With vsync a present waits for the display's next refresh: at most one goes
// to each refresh period, a frame asked for sooner is held back to the next one
// rather than stall the machine.
bool Presenter::TooSoonForTheDisplay() const {
  if (!canvas_->Vsync()) return false;
  SDL_DisplayMode mode{};
  int hz =
      SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_.get()), &mode) == 0 ? mode.refresh_rate : 0;
  auto period =
      std::chrono::steady_clock::duration(std::chrono::seconds(1)) / (hz > 0 ? hz : kAssumedRefreshHz);
  auto now = std::chrono::steady_clock::now();
  return (now - firstPresent_) / period == (lastPresent_ - firstPresent_) / period;
}

}  // namespace host
