/*
 * Encodes a frame as PNG through libpng, into an open file or a named one. WritePngFile lets
 * WriteWholeFile open, close and clean up around WritePngTo, which runs Encode and flushes. A
 * libpng error jumps out of the encoding, and its errno travels back through an int that
 * WritePngTo owns.
 */
#include "host/png/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>

#include "host/files/output_file.h"
#include "host/view/shown_frame.h"

namespace host {
namespace {

// libpng's own reports would print a line of their own: the caller says what failed.
[[noreturn]] void FailPng(png_structp png, png_const_charp) {
  *static_cast<int*>(png_get_error_ptr(png)) = errno;
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

bool Encode(const machine::Frame& frame, std::FILE* out, int& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, FailPng, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures: without png, info is null too, and destroying a null png does nothing.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = ENOMEM;
    return false;
  }
  // FailPng's jump arrives here with a nonzero value. png and info are set before this point and
  // not changed until the end, so they still hold good after it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  bool indexed = !frame.indices.empty();
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  Size perUnit = PixelsPerUnit({frame.width, frame.height});
  png_set_pHYs(png, info, static_cast<png_uint_32>(perUnit.width), static_cast<png_uint_32>(perUnit.height),
               PNG_RESOLUTION_UNKNOWN);
  png_color palette[256];
  if (indexed) {
    for (int i = 0; i < 256; ++i)
      palette[i] = {frame.palette[i * 3], frame.palette[i * 3 + 1], frame.palette[i * 3 + 2]};
    png_set_PLTE(png, info, palette, 256);
  }
  png_write_info(png, info);
  const uint8_t* pixels = indexed ? frame.indices.data() : frame.rgb.data();
  // Bytes in a row: at width 320, 320 indexed or 960 RGB, so row 2 starts at 640 or 1920.
  size_t stride = static_cast<size_t>(frame.width) * (indexed ? 1 : 3);
  for (int y = 0; y < frame.height; ++y) png_write_row(png, pixels + y * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePngTo(const machine::Frame& frame, std::FILE* out) {
  int error = 0;
  // Flushing brings out write errors still held in the buffer. If only the flush fails, error is 0
  // and its own errno stands.
  bool written = Encode(frame, out, error) && std::fflush(out) == 0;
  if (!written && error != 0) errno = error;
  return written;
}

bool WritePngFile(const machine::Frame& frame, const std::filesystem::path& file) {
  return WriteWholeFile(file, [&](std::FILE* out) { return WritePngTo(frame, out); });
}

}  // namespace host
