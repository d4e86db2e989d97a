#include "host/sdl/presenter.h"

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace host {
namespace {

constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_RGB888;

[[noreturn]] void FailWith(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
}

Size UsableDesktop() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return {0, 0};
  return {bounds.w, bounds.h};
}

void SetFullscreen(SDL_Window* window, bool on) {
  if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::cerr << "vorl-intro: cannot " << (on ? "go to" : "leave") << " fullscreen: " << SDL_GetError()
              << "\n";
    return;
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace

Presenter::Presenter(std::optional<int> scale, bool fullscreen) {
  Size size = InitialWindowSize(scale, UsableDesktop());
  window_.reset(SDL_CreateWindow("vorl-intro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                 size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) FailWith("cannot open a window");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) FailWith("cannot draw in the window");
  if (fullscreen) SetFullscreen(window_.get(), true);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderPresent(renderer_.get());
}

void Presenter::ToggleFullscreen() {
  SetFullscreen(window_.get(), (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0);
}

void Presenter::Show(const machine::Frame& frame) {
  Upload(frame);
  Redraw();
}

void Presenter::Upload(const machine::Frame& frame) {
  if (nativeSize_ != Size{frame.width, frame.height}) {
    native_.reset(SDL_CreateTexture(renderer_.get(), kTextureFormat, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                    frame.height));
    if (!native_) FailWith("cannot make the picture's texture");
    nativeSize_ = {frame.width, frame.height};
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(native_.get(), nullptr, &pixels, &pitch) != 0) FailWith("cannot fill the picture");
  const uint8_t* rgb = frame.rgb.data();
  for (int y = 0; y < frame.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < frame.width; ++x, rgb += 3)
      row[x] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
  }
  SDL_UnlockTexture(native_.get());
}

void Presenter::Redraw() {
  if (!native_) return;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  Rect picture = PictureRect({width, height});
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  SDL_RenderClear(renderer_.get());
  DrawScaled({picture.x, picture.y, picture.width, picture.height});
  SDL_RenderPresent(renderer_.get());
}

void Presenter::DrawScaled(const SDL_Rect& picture) {
  Size whole = WholeScaled(nativeSize_, {picture.w, picture.h});
  bool exact = whole == Size{picture.w, picture.h};
  if (exact || whole == nativeSize_ || !SDL_RenderTargetSupported(renderer_.get())) {
    SDL_SetTextureScaleMode(native_.get(), exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_.get(), native_.get(), nullptr, &picture);
    return;
  }
  SDL_Texture* scaled = WholeScaledTexture(whole);
  SDL_SetTextureScaleMode(native_.get(), SDL_ScaleModeNearest);
  SDL_SetRenderTarget(renderer_.get(), scaled);
  SDL_RenderCopy(renderer_.get(), native_.get(), nullptr, nullptr);
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  SDL_RenderCopy(renderer_.get(), scaled, nullptr, &picture);
}

SDL_Texture* Presenter::WholeScaledTexture(Size size) {
  if (wholeScaledSize_ != size) {
    wholeScaled_.reset(SDL_CreateTexture(renderer_.get(), kTextureFormat, SDL_TEXTUREACCESS_TARGET,
                                         size.width, size.height));
    if (!wholeScaled_) FailWith("cannot make the scaling texture");
    SDL_SetTextureScaleMode(wholeScaled_.get(), SDL_ScaleModeLinear);
    wholeScaledSize_ = size;
  }
  return wholeScaled_.get();
}

}  // namespace host
