#include "platform/machine/display.h"

#include "platform/machine/font.h"

namespace machine {
namespace {

struct Rgb8 {
  uint8_t r, g, b;
};

Rgb8 ToRgb8(Rgb6 c) { return {Expand6To8(c.r), Expand6To8(c.g), Expand6To8(c.b)}; }

void Put(Frame& frame, int x, int y, Rgb8 c) {
  uint8_t* p = &frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
  p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

// 9 pixels across each cell; the line-drawing codes carry their 8th column into the 9th.
void RenderText(const Video& video, Frame& frame) {
  const auto& dac = video.Palette().Entries();
  auto cells = video.TextCells();
  const auto& geometry = video.Geometry();
  for (int row = 0; row < geometry.rows; ++row) {
    for (int column = 0; column < geometry.columns; ++column) {
      size_t at = static_cast<size_t>((row * geometry.columns + column) * 2);
      uint8_t code = cells[at], attribute = cells[at + 1];
      Rgb8 fg = ToRgb8(dac[attribute & 15]), bg = ToRgb8(dac[(attribute >> 4) & 7]);
      bool extend = code >= 0xC0 && code <= 0xDF;
      for (int y = 0; y < 16; ++y) {
        uint8_t bits = kFont8x16[code][y];
        for (int x = 0; x < 9; ++x) {
          bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : extend && (bits & 1) != 0;
          Put(frame, column * 9 + x, row * 16 + y, on ? fg : bg);
        }
      }
    }
  }
}

void RenderIndexed(std::span<const uint8_t> pixels, const Palette& dac, Frame& frame) {
  for (size_t i = 0; i < pixels.size(); ++i) {
    Rgb8 c = ToRgb8(dac[pixels[i]]);
    frame.rgb[i * 3] = c.r, frame.rgb[i * 3 + 1] = c.g, frame.rgb[i * 3 + 2] = c.b;
  }
}

}  // namespace

void RenderFrame(const Video& video, Frame& frame) {
  const auto& geometry = video.Geometry();
  frame.width = geometry.width;
  frame.height = geometry.height;
  frame.rgb.resize(static_cast<size_t>(frame.width) * frame.height * 3);
  frame.indices.clear();
  const auto& dac = video.Palette().Entries();
  switch (video.Mode()) {
    case VideoMode::Graphics320x200x256: {
      auto pixels = video.Pixels256();
      frame.indices.assign(pixels.begin(), pixels.end());
      for (size_t i = 0; i < 256; ++i) {
        Rgb8 c = ToRgb8(dac[i]);
        frame.palette[i * 3] = c.r, frame.palette[i * 3 + 1] = c.g, frame.palette[i * 3 + 2] = c.b;
      }
      RenderIndexed(pixels, dac, frame);
      break;
    }
    case VideoMode::Graphics640x480x16: RenderIndexed(video.Pixels16(), dac, frame); break;
    default: RenderText(video, frame);
  }
}

}  // namespace machine
