#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/video.h"

namespace machine {

// What the monitor shows, at the mode's native size.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;            // width x height x 3
  std::vector<uint8_t> indices;        // 256-colour mode only: the video memory bytes
  std::array<uint8_t, 768> palette{};  // 256-colour mode only: the DAC in 8 bits
};

// The same as the shown outputs take it: one 0RGB word a pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width x height
};

void RenderFrame(const Video& video, Frame& frame);
// Only pixel rows [first, end) made anew, in a frame of the mode's size: the
// other rows are left as they were, and the 256-colour extras as well.
void RenderRows(const Video& video, Frame& frame, int first, int end);
// Rows [first, end) of the picture made anew, as RenderRows does for a frame.
void RenderRows(const Video& video, Picture& picture, int first, int end);

}  // namespace machine
