/*
 * Reads a GIF held in memory through giflib, then works out from that reading the screen and DAC
 * to expect. DecodeWithGiflib opens a GiflibReader, whose Read callback feeds giflib from the
 * string, and copies the first image and the global table out before the reader closes.
 * ExpectedScreen and ExpectedDac use only that copy.
 */
#include "tests/gif/giflib_decode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gif_testing {

// DGifOpen calls Read for the header before it returns, so bytes_ and at_ must be set by then;
// they are, as gif_ is declared last. The string is only referenced and must outlive the reader.
GiflibReader::GiflibReader(const std::string& bytes)
    : bytes_(bytes), gif_(DGifOpen(this, Read, &openError_)) {}

GiflibReader::~GiflibReader() {
  if (gif_) DGifCloseFile(gif_, nullptr);
}

int GiflibReader::Read(GifFileType* gif, GifByteType* into, int length) {
  auto* reader = static_cast<GiflibReader*>(gif->UserData);
  // At the end of the bytes this gives 0, a short read that giflib reports as an error.
  size_t count = std::min(static_cast<size_t>(length), reader->bytes_.size() - reader->at_);
  std::memcpy(into, reader->bytes_.data() + reader->at_, count);
  reader->at_ += count;
  return static_cast<int>(count);
}

GiflibPicture DecodeWithGiflib(const std::string& file) {
  GiflibReader reader(file);
  GifFileType* gif = reader.File();
  if (!gif) throw std::runtime_error(GifErrorString(reader.OpenError()));
  if (DGifSlurp(gif) != GIF_OK) throw std::runtime_error(GifErrorString(gif->Error));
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
      // With left at -7 the first seven columns fall away and column 7 lands at x = 0.
      if (x >= 0 && x < 320 && y >= 0 && y < 200)
        screen[static_cast<size_t>(y * 320 + x)] =
            picture.pixels[static_cast<size_t>(row * picture.width + column)];
    }
  return screen;
}

machine::Palette ExpectedDac(const GiflibPicture& picture) {
  machine::Palette dac = machine::DefaultPalette256();
  // Eight bits become six, 255 giving 63; entries past the file's table keep the default colour.
  for (size_t entry = 0; entry < picture.colours.size() / 3; ++entry)
    dac[entry] = {static_cast<uint8_t>(picture.colours[entry * 3] / 4),
                  static_cast<uint8_t>(picture.colours[entry * 3 + 1] / 4),
                  static_cast<uint8_t>(picture.colours[entry * 3 + 2] / 4)};
  return dac;
}

}  // namespace gif_testing
