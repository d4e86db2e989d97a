#include "host/png_module.h"

#include <cerrno>
#include <exception>
#include <new>
#include <type_traits>

#include "host/png/png_file.h"

extern "C" [[gnu::visibility("default")]] bool vorl_write_png(const machine::Frame* frame, const char* file) {
  static_assert(std::is_same_v<decltype(vorl_write_png), host::PngEntry>);
  // Nothing thrown may pass into the program, which has a C++ runtime of its own.
  try {
    return host::WritePngFile(*frame, file);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
  } catch (const std::exception&) {
    errno = EIO;
  }
  return false;
}
