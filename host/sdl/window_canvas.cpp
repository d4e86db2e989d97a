/*
 * Puts the picture into an SDL window in one of two ways: straight into the window's surface, or
 * through a texture that a renderer copies. Both canvases are used in the same order: Fit places
 * the picture, Paint hands rows of pixels to the painter, Present brings them to the screen. The
 * functions at the end tell whether rendering would fall to the CPU.
 */
#include "host/sdl/window_canvas.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string_view>

namespace host {
namespace {

// Picture rows as the output's rectangle.
SDL_Rect Band(const Rect& picture, RowSpan rows) {
  return {picture.x, picture.y + rows.first, picture.width, rows.end - rows.first};
}

}  // namespace

std::optional<Size> SurfaceCanvas::Output() const {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return Size{width, height};
}

bool SurfaceCanvas::Fit(Size output, const Rect& picture) {
  // Fetched anew at each Fit, because SDL invalidates the surface when the window is resized. The
  // window owns it, so it is not freed here.
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return false;
  // The painter writes 0RGB words.
  const SDL_PixelFormat& format = *surface_->format;
  // The painter's words go in without conversion, so another pixel layout is refused, with the
  // reason left for SDL_GetError.
  if (format.BytesPerPixel != 4 || format.Rmask != 0xFF0000 || format.Gmask != 0x00FF00 ||
      format.Bmask != 0x0000FF) {
    SDL_SetError("the window's pixels are %s", SDL_GetPixelFormatName(format.format));
    return false;
  }
  if (surface_->w < output.width || surface_->h < output.height) {
    SDL_SetError("the window's pixels are fewer than its size");
    return false;
  }
  SDL_FillRect(surface_, nullptr, 0);
  picture_ = picture;
  // The black border is outside what painted_ can cover, so it reaches the screen only with a
  // present of the whole window.
  painted_ = {0, 0};
  return true;
}

void SurfaceCanvas::Paint(RowSpan rows, const RowPainter& paint) {
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
  // SDL's pitch is in bytes and may be more than the row's width, so the offset is taken on bytes.
  // The painter gets it in words: 2560 bytes are 640.
  auto* first = static_cast<uint8_t*>(surface_->pixels) +
                static_cast<size_t>(picture_.y + rows.first) * surface_->pitch +
                picture_.x * sizeof(uint32_t);
  paint(reinterpret_cast<uint32_t*>(first), static_cast<size_t>(surface_->pitch) / sizeof(uint32_t));
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  // Gathered into one span, since Present sends a single rectangle. Rows whose lock failed are not
  // counted.
  painted_ = Union(painted_, rows);
}

void SurfaceCanvas::Present(bool whole) {
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (painted_.first < painted_.end) {
    // Painted rows count from the picture's top, so Band moves them to window coordinates.
    SDL_Rect band = Band(picture_, painted_);
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
  painted_ = {0, 0};
}

// vsync_ stays false when the renderer cannot be asked. The black set here is the colour Present
// clears with.
TextureCanvas::TextureCanvas(RendererHandle renderer) : renderer_(std::move(renderer)) {
  SDL_RendererInfo info{};
  vsync_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
}

std::optional<Size> TextureCanvas::Output() const {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) return std::nullopt;
  return Size{width, height};
}

bool TextureCanvas::Fit(Size output, const Rect& picture) {
  output_ = output;
  // A picture that only moved keeps its texture and the pixels in it.
  if (texture_ && picture.width == picture_.width && picture.height == picture_.height) {
    picture_ = picture;
    return true;
  }
  picture_ = picture;
  return MakeTexture(picture);
}

// A renderer that has no streaming texture gets a static one, sent row band by row band.
bool TextureCanvas::MakeTexture(const Rect& picture) {
  auto access = streaming_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
  texture_.reset(
      SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, access, picture.width, picture.height));
  if (!texture_ && streaming_) {
    std::cerr << "vorl-intro: no streaming texture (" << SDL_GetError()
              << "), the picture goes through a static one\n";
    // Cleared before the retry, so that it happens once, and later textures go straight to the
    // static kind.
    streaming_ = false;
    return MakeTexture(picture);
  }
  if (!streaming_) staged_.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  filled_ = false;
  return texture_ != nullptr;
}

void TextureCanvas::Paint(RowSpan rows, const RowPainter& paint) {
  filled_ = true;
  SDL_Rect band{0, rows.first, picture_.width, rows.end - rows.first};
  if (!streaming_) {
    // staged_ holds the whole picture without padding, so row 10 of a picture 640 wide starts at
    // word 6400.
    uint32_t* first = staged_.data() + static_cast<size_t>(rows.first) * picture_.width;
    paint(first, static_cast<size_t>(picture_.width));
    SDL_UpdateTexture(texture_.get(), &band, first, picture_.width * static_cast<int>(sizeof(uint32_t)));
    return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  // The lock covers just the band, so `pixels` is already its first row. SDL does not promise the
  // old contents there, so the painter has to write each pixel of the band.
  if (SDL_LockTexture(texture_.get(), &band, &pixels, &pitch) != 0) return;
  paint(static_cast<uint32_t*>(pixels), static_cast<size_t>(pitch) / sizeof(uint32_t));
  SDL_UnlockTexture(texture_.get());
}

// The flag is not needed: SDL does not keep the back buffer after a present, so the whole picture
// is copied each time.
void TextureCanvas::Present(bool) {
  // A painted picture as large as the output covers everything, and the clear can be skipped.
  if (!filled_ || picture_.width < output_.width || picture_.height < output_.height)
    SDL_RenderClear(renderer_.get());
  SDL_Rect where{picture_.x, picture_.y, picture_.width, picture_.height};
  if (filled_) SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &where);
  SDL_RenderPresent(renderer_.get());
}

// A renderer that cannot be identified counts as not drawing on the CPU.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  std::string_view name = info.name;
  if (name == "software") return true;
  if (!name.starts_with("opengl")) return false;
  // The renderer's context is the current one.
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  // Looked up at run time, so the program need not link against an OpenGL library.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* model = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : nullptr;
  if (!model) return false;
  // Searched for as part of the string, since drivers add versions and other details to the name.
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{"llvmpipe", "softpipe", "Software Rasterizer", "SWR"},
      [&](std::string_view cpu) { return std::string_view(model).find(cpu) != std::string_view::npos; });
}

bool HasGraphicsDevice() {
  std::error_code failed;
  // One entry is enough to answer. With the error code, a missing folder gives an empty loop
  // instead of an exception, and the check below decides.
  for ([[maybe_unused]] const auto& node : std::filesystem::directory_iterator("/dev/dri", failed))
    return true;
  return std::filesystem::exists("/dev/nvidiactl", failed);
}

}  // namespace host
