#include "tests/gif/giflib_decode.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace gif_testing {
namespace {

struct Source {
  const std::string& bytes;
  size_t at = 0;
};

int ReadFromString(GifFileType* gif, GifByteType* into, int length) {
  auto* source = static_cast<Source*>(gif->UserData);
  size_t count = std::min(static_cast<size_t>(length), source->bytes.size() - source->at);
  std::memcpy(into, source->bytes.data() + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

}  // namespace

GiflibPicture DecodeWithGiflib(const std::string& file) {
  Source source{file};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadFromString, &error));
  if (!gif) throw std::runtime_error(GifErrorString(error));
  if (DGifSlurp(gif.get()) != GIF_OK) throw std::runtime_error(GifErrorString(gif->Error));
  if (gif->ImageCount < 1) throw std::runtime_error("no image");
  const SavedImage& image = gif->SavedImages[0];
  GiflibPicture picture;
  picture.left = static_cast<int16_t>(image.ImageDesc.Left);
  picture.top = static_cast<int16_t>(image.ImageDesc.Top);
  picture.width = image.ImageDesc.Width;
  picture.height = image.ImageDesc.Height;
  picture.pixels.assign(image.RasterBits, image.RasterBits + picture.width * picture.height);
  picture.background = gif->SBackGroundColor;
  if (const ColorMapObject* map = gif->SColorMap)
    for (int i = 0; i < map->ColorCount; ++i)
      picture.colours.insert(picture.colours.end(),
                             {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return picture;
}

std::vector<uint8_t> ExpectedScreen(const GiflibPicture& picture) {
  std::vector<uint8_t> screen(64000, static_cast<uint8_t>(picture.background));
  for (int row = 0; row < picture.height; ++row)
    for (int column = 0; column < picture.width; ++column) {
      int x = picture.left + column, y = picture.top + row;
      if (x >= 0 && x < 320 && y >= 0 && y < 200)
        screen[static_cast<size_t>(y * 320 + x)] =
            picture.pixels[static_cast<size_t>(row * picture.width + column)];
    }
  return screen;
}

machine::Palette ExpectedDac(const GiflibPicture& picture) {
  machine::Palette dac = machine::DefaultPalette256();
  for (size_t entry = 0; entry < picture.colours.size() / 3; ++entry)
    dac[entry] = {static_cast<uint8_t>(picture.colours[entry * 3] / 4),
                  static_cast<uint8_t>(picture.colours[entry * 3 + 1] / 4),
                  static_cast<uint8_t>(picture.colours[entry * 3 + 2] / 4)};
  return dac;
}

}  // namespace gif_testing
