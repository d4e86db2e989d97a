/*
 * Loads a palette PNG through libpng into a Picture with one index byte per pixel. ReadIndexedPng
 * owns the file, the libpng structures, the picture and the row pointers, while ReadPalettePng
 * makes the reading calls and turns each failure into false. The caller then throws, and its
 * destructors release everything.
 */
#include "tools/gifenc/indexed_png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace gifenc {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Declared after the file in ReadIndexedPng, so it is destroyed first, while the file is still
// open.
struct ReadStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

// libpng reports errors by longjmp, so everything that outlives one lives in the caller.
bool ReadPalettePng(png_structp png, png_infop info, std::FILE* in, Picture& picture,
                    std::vector<png_bytep>& rows) {
  // A libpng error in a later call lands here a second time with a nonzero value, and the function
  // returns false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, in);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return false;
  // Spreads 1, 2 and 4 bit indices to a byte each, which the row spacing of width bytes below
  // relies on.
  png_set_packing(png);
  png_colorp palette = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &palette, &count);
  for (int i = 0; i < count; ++i)
    picture.colours.push_back({palette[i].red, palette[i].green, palette[i].blue});
  auto width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (width > 65535 || height > 65535) return false;
  picture.width = static_cast<uint16_t>(width);
  picture.height = static_cast<uint16_t>(height);
  // The pixels get their final size before the row pointers are taken, since a later resize could
  // leave those pointers dangling.
  picture.pixels.resize(size_t{width} * height);
  for (size_t row = 0; row < height; ++row) rows.push_back(picture.pixels.data() + row * width);
  png_read_image(png, rows.data());
  return true;
}

}  // namespace

Picture ReadIndexedPng(const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
  if (!in) throw std::runtime_error("cannot open " + file.string());
  ReadStruct read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  read.info = read.png ? png_create_info_struct(read.png) : nullptr;
  if (!read.info) throw std::runtime_error("libpng could not start");
  Picture picture;
  std::vector<png_bytep> rows;
  if (!ReadPalettePng(read.png, read.info, in.get(), picture, rows))
    throw std::runtime_error(file.string() + " is not a palette PNG of at most 65535 x 65535 pixels");
  return picture;
}

}  // namespace gifenc
