#include "platform/machine/display.h"

#include <algorithm>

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
void RenderText(const Video& video, Frame& frame, int first, int end) {
  const auto& dac = video.Palette().Entries();
  auto cells = video.TextCells();
  const auto& geometry = video.Geometry();
  for (int y = first; y < end; ++y) {
    int row = y / 16, line = y % 16;
    for (int column = 0; column < geometry.columns; ++column) {
      size_t at = static_cast<size_t>((row * geometry.columns + column) * 2);
      uint8_t code = cells[at], attribute = cells[at + 1];
      Rgb8 fg = ToRgb8(dac[attribute & 15]), bg = ToRgb8(dac[(attribute >> 4) & 7]);
      bool extend = code >= 0xC0 && code <= 0xDF;
      uint8_t bits = kFont8x16[code][line];
      for (int x = 0; x < 9; ++x) {
        bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : extend && (bits & 1) != 0;
        Put(frame, column * 9 + x, y, on ? fg : bg);
      }
    }
  }
}

// The pixels from pixel `at` on.
void RenderIndexed(std::span<const uint8_t> pixels, const Palette& dac, Frame& frame, size_t at) {
  uint8_t* rgb = frame.rgb.data() + at * 3;
  for (uint8_t index : pixels) {
    Rgb8 c = ToRgb8(dac[index]);
    *rgb++ = c.r, *rgb++ = c.g, *rgb++ = c.b;
  }
}

}  // namespace

void RenderFrame(const Video& video, Frame& frame) {
  RenderRows(video, frame, 0, video.Geometry().height);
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
  const auto& geometry = video.Geometry();
  frame.width = geometry.width;
  frame.height = geometry.height;
  frame.rgb.resize(static_cast<size_t>(frame.width) * frame.height * 3);
  first = std::clamp(first, 0, frame.height);
  end = std::clamp(end, first, frame.height);
  auto rows = [&](std::span<const uint8_t> pixels) {
    return pixels.subspan(static_cast<size_t>(first) * frame.width,
                          static_cast<size_t>(end - first) * frame.width);
  };
  size_t at = static_cast<size_t>(first) * frame.width;
  const auto& dac = video.Palette().Entries();
  switch (video.Mode()) {
    case VideoMode::Graphics320x200x256: RenderIndexed(rows(video.Pixels256()), dac, frame, at); break;
    case VideoMode::Graphics640x480x16: RenderIndexed(rows(video.Pixels16()), dac, frame, at); break;
    default: RenderText(video, frame, first, end);
  }
}

}  // namespace machine
