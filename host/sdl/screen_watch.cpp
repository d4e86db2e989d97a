/*
 * Compares the mode, the palette and the visible video memory with the copy kept from the last
 * difference. The copy is replaced as soon as one of them differs, so a change is reported once.
 */
#include "host/sdl/screen_watch.h"

#include <algorithm>
#include <span>

namespace host {
namespace {

std::span<const uint8_t> ShownMemory(const machine::Video& video) {
  switch (video.Mode()) {
    case machine::VideoMode::Graphics320x200x256: return video.Pixels256();
    case machine::VideoMode::Graphics640x480x16: return video.Pixels16();
    default: {
      const auto& geometry = video.Geometry();
      // Two bytes a cell: 80 columns by 25 rows compare the first 4000 bytes.
      return video.TextCells().first(static_cast<size_t>(geometry.columns * geometry.rows * 2));
    }
  }
}

}  // namespace

bool ScreenWatch::Changed(const machine::Video& video) {
  auto memory = ShownMemory(video);
  const auto& palette = video.Palette().Entries();
  if (known_ && video.Mode() == mode_ && palette == palette_ && std::ranges::equal(memory, memory_))
    return false;
  known_ = true;
  mode_ = video.Mode();
  palette_ = palette;
  memory_.assign(memory.begin(), memory.end());
  return true;
}

}  // namespace host
