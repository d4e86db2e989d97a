#include "host/modules/png_module.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <type_traits>

#include "host/png/png_file.h"

namespace {

// The frame again as the module's own.
machine::Frame FrameOf(const host::PngFrame& frame) {
  machine::Frame copy;
  copy.width = frame.width;
  copy.height = frame.height;
  size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  copy.rgb.assign(frame.rgb, frame.rgb + pixels * 3);
  if (frame.indices) {
    copy.indices.assign(frame.indices, frame.indices + pixels);
    std::copy_n(frame.palette, copy.palette.size(), copy.palette.begin());
  }
  return copy;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] bool vorl_write_png(const host::PngFrame* frame, const char* file) {
  static_assert(std::is_same_v<decltype(vorl_write_png), host::PngEntry>);
  // Nothing thrown may pass into the program, which has a C++ runtime of its own.
  try {
    return host::WritePngFile(FrameOf(*frame), file);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
  } catch (const std::exception&) {
    errno = EIO;
  }
  return false;
}
