#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/view/view_geometry.h"

namespace host {

template <auto Destroy>
struct SdlDeleter {
  void operator()(auto* object) const { Destroy(object); }
};
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_DestroyTexture>>;

// Writes picture rows into pixels: the first row at `first`, each next one `pitch` pixels on.
using RowPainter = std::function<void(uint32_t* first, size_t pitch)>;

// Where the window's picture is painted and how it reaches the screen.
class WindowCanvas {
 public:
  virtual ~WindowCanvas() = default;
  // The window's size in pixels.
  virtual std::optional<Size> Output() const = 0;
  // The picture's new place in an output of this size, black around it, its
  // pixels yet to be painted. False when the canvas cannot be made so.
  virtual bool Fit(Size output, const Rect& picture) = 0;
  // Paints picture rows `rows`.
  virtual void Paint(RowSpan rows, const RowPainter& paint) = 0;
  // Shows what was painted since the last time; the whole window when `whole`.
  virtual void Present(bool whole) = 0;
  // Whether a present waits for the display's refresh.
  virtual bool Vsync() const { return false; }
};

// The window's own pixels, sent to the screen band by band: no renderer, no
// texture, the cheapest way where every renderer draws on the CPU.
class SurfaceCanvas : public WindowCanvas {
 public:
  explicit SurfaceCanvas(SDL_Window* window) : window_(window) {}
  std::optional<Size> Output() const override;
  bool Fit(Size output, const Rect& picture) override;
  void Paint(RowSpan rows, const RowPainter& paint) override;
  void Present(bool whole) override;

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  Rect picture_{0, 0, 0, 0};
  RowSpan painted_{0, 0};
};

// A texture of the picture's size, copied to its place by the renderer.
class TextureCanvas : public WindowCanvas {
 public:
  explicit TextureCanvas(RendererHandle renderer);
  std::optional<Size> Output() const override;
  bool Fit(Size output, const Rect& picture) override;
  void Paint(RowSpan rows, const RowPainter& paint) override;
  void Present(bool whole) override;
  bool Vsync() const override { return vsync_; }

 private:
  bool MakeTexture(const Rect& picture);

  RendererHandle renderer_;
  TextureHandle texture_;
  bool vsync_;
  bool streaming_ = true;
  bool filled_ = false;           // painted since the texture was made
  std::vector<uint32_t> staged_;  // a static texture's rows before they are sent
  Rect picture_{0, 0, 0, 0};
  Size output_{0, 0};
};

// Whether the renderer draws on the CPU: SDL's software one, or OpenGL on a
// CPU rasteriser.
bool DrawsOnTheCpu(SDL_Renderer* renderer);

// Whether the machine has a graphics device at all: without one every
// renderer draws on the CPU.
bool HasGraphicsDevice();

}  // namespace host
