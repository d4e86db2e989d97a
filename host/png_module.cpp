#include "host/png_module.h"

#include <type_traits>

#include "host/png_writer.h"

extern "C" [[gnu::visibility("default")]] bool vorl_write_png(const machine::Frame* frame, const char* file) {
  static_assert(std::is_same_v<decltype(vorl_write_png), host::PngEntry>);
  return host::WritePng(*frame, file);
}
