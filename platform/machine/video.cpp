/*
 * Switches the adapter's mode and blanks its memory. SetMode stores the new mode before anything
 * else, because ClearPixels chooses the memory to clear by mode_, and then loads the colours that
 * go with the mode.
 */
#include "platform/machine/video.h"

#include <cstring>

namespace machine {

ModeGeometry GeometryOf(VideoMode mode) {
  switch (mode) {
    case VideoMode::Graphics320x200x256: return {40, 25, 8, 8, 320, 200, 70.086};
    case VideoMode::Graphics640x480x16: return {80, 30, 8, 16, 640, 480, 59.940};
    default: return {80, 25, 9, 16, 720, 400, 70.086};
  }
}

void Video::SetMode(VideoMode mode) {
  mode_ = mode;
  geometry_ = GeometryOf(mode);
  switch (mode) {
    case VideoMode::Graphics320x200x256:
      ClearPixels();
      dac_.Load(DefaultPalette256());
      break;
    case VideoMode::Graphics640x480x16:
      ClearPixels();
      dac_.LoadStandardColours();
      break;
    default: {
      auto cells = TextCells();
      // The span holds 80 x 50 cells, twice what the mode shows; all become spaces with attribute
      // 07h.
      for (size_t i = 0; i < cells.size(); i += 2) cells[i] = 0x20, cells[i + 1] = 0x07;
      dac_.LoadStandardColours();
    }
  }
}

void Video::ClearPixels() {
  if (mode_ == VideoMode::Graphics320x200x256) {
    std::memset(Pixels256().data(), 0, kPixels320x200);
  } else if (mode_ == VideoMode::Graphics640x480x16 && !planarClear_) {
    std::memset(planar_.get(), 0, kPixels640x480);
    planarClear_ = true;
  }
}

}  // namespace machine
