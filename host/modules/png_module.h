#pragma once

#include <cstdint>

#include "platform/machine/display.h"

namespace host {

// The PNG writer is a module of its own, loaded at the first --screenshot, so
// that other runs never load libpng and zlib. Its one entry, looked up by this
// name, writes the frame to the file as a PngWriter does, errno saying why not.
// The frame crosses as plain C: the module has a C++ runtime of its own.
extern "C" struct PngFrame {
  int width, height;
  const uint8_t* rgb;      // width x height x 3
  const uint8_t* indices;  // null, or in the 256-colour mode width x height
  const uint8_t* palette;  // with the indices: 256 x 3
};
using PngEntry = bool(const PngFrame* frame, const char* file);

// The frame as the entry takes it, pointing into `frame`.
inline PngFrame PngFrameOf(const machine::Frame& frame) {
  bool indexed = !frame.indices.empty();
  return {frame.width, frame.height, frame.rgb.data(), indexed ? frame.indices.data() : nullptr,
          indexed ? frame.palette.data() : nullptr};
}
inline constexpr char kPngEntryName[] = "vorl_write_png";

}  // namespace host
