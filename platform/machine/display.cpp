/*
 * Turns the emulated video state into pixels. Each entry point sizes its target through Fit, which
 * also clamps the row range, and passes Render a small writer that stores bytes or words. Render
 * then picks the text or the indexed path by mode. Colours come from the DAC at the moment of
 * rendering, so a palette change shows only in rows rendered after it.
 */
#include "platform/machine/display.h"

#include <algorithm>

#include "platform/machine/font.h"

namespace machine {
namespace {

struct Rgb8 {
  uint8_t r, g, b;
};

// Copying the top bits into the low ones makes the full range reachable: 63 gives 252 | 3 = 255,
// and 32 gives 128 | 2 = 130.
Rgb8 ToRgb8(Rgb6 c) { return {Expand6To8(c.r), Expand6To8(c.g), Expand6To8(c.b)}; }

// Where rendered pixels go: three bytes each, or one 0RGB word.
struct RgbBytes {
  uint8_t* at;
  void Put(size_t pixel, Rgb8 c) const {
    uint8_t* p = at + pixel * 3;
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
};

struct RgbWords {
  uint32_t* at;
  void Put(size_t pixel, Rgb8 c) const {
    at[pixel] = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
  }
};

// 9 pixels across each cell; the line-drawing codes carry their 8th column into the 9th.
template <class Out>
void RenderText(const Video& video, Out out, int first, int end) {
  const auto& dac = video.Palette().Entries();
  auto cells = video.TextCells();
  const auto& geometry = video.Geometry();
  for (int y = first; y < end; ++y) {
    int row = y / 16, line = y % 16;
    size_t pixel = static_cast<size_t>(y) * geometry.width;
    for (int column = 0; column < geometry.columns; ++column) {
      size_t at = static_cast<size_t>((row * geometry.columns + column) * 2);
      uint8_t code = cells[at], attribute = cells[at + 1];
      // Bit 7 of the attribute is dropped: 1Eh and 9Eh both give colour 14 on colour 1.
      Rgb8 fg = ToRgb8(dac[attribute & 15]), bg = ToRgb8(dac[(attribute >> 4) & 7]);
      bool extend = code >= 0xC0 && code <= 0xDF;
      uint8_t bits = kFont8x16[code][line];
      for (int x = 0; x < 9; ++x, ++pixel) {
        bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : extend && (bits & 1) != 0;
        out.Put(pixel, on ? fg : bg);
      }
    }
  }
}

template <class Out>
void Render(const Video& video, Out out, int width, int first, int end) {
  auto rows = [&](std::span<const uint8_t> pixels) {
    return pixels.subspan(static_cast<size_t>(first) * width, static_cast<size_t>(end - first) * width);
  };
  const auto& dac = video.Palette().Entries();
  auto indexed = [&](std::span<const uint8_t> pixels) {
    // Output starts at the same offset as the source rows, so a partial redraw lands in place: row
    // 10 at width 320 starts at pixel 3200.
    size_t at = static_cast<size_t>(first) * width;
    for (uint8_t index : rows(pixels)) out.Put(at++, ToRgb8(dac[index]));
  };
  switch (video.Mode()) {
    case VideoMode::Graphics320x200x256: indexed(video.Pixels256()); break;
    case VideoMode::Graphics640x480x16: indexed(video.Pixels16()); break;
    default: RenderText(video, out, first, end);
  }
}

// Sizes `image` to the mode and gives the rows [first, end) kept inside it.
template <class Image>
std::pair<int, int> Fit(const Video& video, Image& image, size_t unitsPerPixel, auto& store, int first,
                        int end) {
  const auto& geometry = video.Geometry();
  image.width = geometry.width;
  image.height = geometry.height;
  // When the size is unchanged, resize keeps the old contents, which is how the rows outside the
  // range survive.
  store.resize(static_cast<size_t>(image.width) * image.height * unitsPerPixel);
  first = std::clamp(first, 0, image.height);
  // Clamping against the already clamped first row makes a reversed range empty instead of
  // negative: 300 to 250 in a 200-row image gives 200 to 200.
  return {first, std::clamp(end, first, image.height)};
}

}  // namespace

void RenderFrame(const Video& video, Frame& frame) {
  RenderRows(video, frame, 0, video.Geometry().height);
  // In the other modes the indices stay empty, while the palette keeps whatever an earlier
  // 256-colour frame put there.
  frame.indices.clear();
  if (video.Mode() != VideoMode::Graphics320x200x256) return;
  auto pixels = video.Pixels256();
  frame.indices.assign(pixels.begin(), pixels.end());
  const auto& dac = video.Palette().Entries();
  for (size_t i = 0; i < 256; ++i) {
    Rgb8 c = ToRgb8(dac[i]);
    frame.palette[i * 3] = c.r, frame.palette[i * 3 + 1] = c.g, frame.palette[i * 3 + 2] = c.b;
  }
}

void RenderRows(const Video& video, Frame& frame, int first, int end) {
  auto [from, to] = Fit(video, frame, 3, frame.rgb, first, end);
  Render(video, RgbBytes{frame.rgb.data()}, frame.width, from, to);
}

void RenderRows(const Video& video, Picture& picture, int first, int end) {
  auto [from, to] = Fit(video, picture, 1, picture.pixels, first, end);
  Render(video, RgbWords{picture.pixels.data()}, picture.width, from, to);
}

}  // namespace machine
