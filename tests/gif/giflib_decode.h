#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/dac.h"

// giflib's reading of a GIF, as the second opinion our decoder is held against.
namespace gif_testing {

struct GiflibPicture {
  int left = 0, top = 0;  // as signed 16-bit values, as our reader takes them
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;   // rows in display order
  std::vector<uint8_t> colours;  // the global table, red, green, blue per entry
  int background = 0;
};

// giflib reading a GIF straight from bytes in memory, open for as long as it lives.
class GiflibReader {
 public:
  explicit GiflibReader(const std::string& bytes);
  ~GiflibReader();
  GiflibReader(const GiflibReader&) = delete;
  GiflibReader& operator=(const GiflibReader&) = delete;
  // Null when giflib refused the bytes; then `OpenError` says why.
  GifFileType* File() const { return gif_; }
  int OpenError() const { return openError_; }

 private:
  static int Read(GifFileType* gif, GifByteType* into, int length);
  const std::string& bytes_;
  size_t at_ = 0;
  int openError_ = 0;
  GifFileType* gif_;
};

// Throws std::runtime_error with giflib's error when it refuses the bytes.
GiflibPicture DecodeWithGiflib(const std::string& file);

// The 320x200 screen that the picture should leave: the background colour with
// the first image on it, cut at the screen's edges.
std::vector<uint8_t> ExpectedScreen(const GiflibPicture& picture);
// The DAC after the file's table went in over the mode's default colours.
machine::Palette ExpectedDac(const GiflibPicture& picture);

}  // namespace gif_testing
