// The logo screen as a square icon: logoicon LOGO.png SIZE OUT.png|OUT.inc
// The logo's bounding box, centred in a square, is averaged down to SIZE x SIZE;
// the black screen around it becomes transparent. An .inc file holds the RGBA
// bytes as a C++ initialiser list, for a program to carry its own icon.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool Lit(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return p[0] | p[1] | p[2];
  }
};

bool Read(const char* file, Image& image) {
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&info, file)) return false;
  info.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(info.width);
  image.height = static_cast<int>(info.height);
  image.rgb.resize(PNG_IMAGE_SIZE(info));
  return png_image_finish_read(&info, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

struct Square {
  int left, top, side;
};

// The smallest square around every lit pixel, centred on them.
Square AroundTheLogo(const Image& image) {
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.Lit(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  int side = std::max(right - left, bottom - top) + 1;
  return {(left + right + 1 - side) / 2, (top + bottom + 1 - side) / 2, side};
}

// Each icon pixel averages the lit pixels it covers; its opacity is their share.
std::vector<uint8_t> Shrink(const Image& image, Square square, int size) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int v = 0; v < size; ++v)
    for (int u = 0; u < size; ++u) {
      int x0 = square.left + u * square.side / size, x1 = square.left + (u + 1) * square.side / size;
      int y0 = square.top + v * square.side / size, y1 = square.top + (v + 1) * square.side / size;
      long sum[3] = {}, lit = 0, all = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
          if (x < 0 || y < 0 || x >= image.width || y >= image.height || !image.Lit(x, y)) continue;
          const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
          ++lit;
        }
      uint8_t* out = &rgba[(static_cast<size_t>(v) * size + u) * 4];
      for (int c = 0; c < 3 && lit; ++c) out[c] = static_cast<uint8_t>(sum[c] / lit);
      out[3] = static_cast<uint8_t>(all ? 255 * lit / all : 0);
    }
  return rgba;
}

bool WriteInitialiser(const char* file, const std::vector<uint8_t>& rgba) {
  std::FILE* out = std::fopen(file, "w");
  if (!out) return false;
  for (size_t i = 0; i < rgba.size(); ++i) std::fprintf(out, "%d,%c", rgba[i], i % 16 == 15 ? '\n' : ' ');
  return std::fclose(out) == 0;
}

bool Write(const char* file, const std::vector<uint8_t>& rgba, int size) {
  if (std::string_view(file).ends_with(".inc")) return WriteInitialiser(file, rgba);
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  info.width = info.height = static_cast<png_uint_32>(size);
  info.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&info, file, 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  int size = argc == 4 ? std::atoi(argv[2]) : 0;
  if (size < 1 || size > 1024) {
    std::fprintf(stderr, "usage: logoicon LOGO.png SIZE OUT.png|OUT.inc (SIZE 1 to 1024)\n");
    return 64;
  }
  Image logo;
  if (!Read(argv[1], logo)) {
    std::fprintf(stderr, "logoicon: cannot read '%s'\n", argv[1]);
    return 1;
  }
  Square square = AroundTheLogo(logo);
  if (square.side < size) {
    std::fprintf(stderr, "logoicon: '%s' holds no logo of at least %d pixels\n", argv[1], size);
    return 1;
  }
  if (!Write(argv[3], Shrink(logo, square, size), size)) {
    std::fprintf(stderr, "logoicon: cannot write '%s'\n", argv[3]);
    return 1;
  }
  return 0;
}
