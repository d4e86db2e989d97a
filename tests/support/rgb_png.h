#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testing_support {

// A PNG file's pixels as RGB bytes, row by row; empty when it cannot be read.
// Needs libpng linked.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline RgbPicture ReadRgbPng(const std::filesystem::path& file) {
  RgbPicture picture;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) return picture;
  png.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(png.width);
  picture.height = static_cast<int>(png.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr)) picture = {};
  return picture;
}

}  // namespace testing_support
