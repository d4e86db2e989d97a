#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>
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

// A PNG file's pHYs as an aspect (no unit): pixels per unit across and down;
// nothing when it has none, or when it cannot be read.
inline std::optional<std::pair<uint32_t, uint32_t>> ReadPixelsPerUnit(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::optional<std::pair<uint32_t, uint32_t>> perUnit;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, in);
    png_read_info(png, info);
    png_uint_32 across = 0, down = 0;
    int unit = -1;
    if (png_get_pHYs(png, info, &across, &down, &unit) && unit == PNG_RESOLUTION_UNKNOWN)
      perUnit.emplace(across, down);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return perUnit;
}

}  // namespace testing_support
