/*
 * Finds the rows of the native picture that changed, by comparing the video memory on show with a
 * kept copy. Changed gets the bytes and row count for the mode, narrows the difference to one span
 * and turns it into pixel rows. A first look, or a new mode, palette or memory size, gives the
 * full height instead.
 */
#include "host/view/screen_watch.h"

#include <algorithm>
#include <span>

namespace host {
namespace {

// The video memory that the mode shows, row by row: character rows in the
// text mode, pixel rows otherwise.
struct ShownMemory {
  std::span<const uint8_t> bytes;
  int rows;
};

ShownMemory ShownMemoryOf(const machine::Video& video) {
  const auto& geometry = video.Geometry();
  switch (video.Mode()) {
    case machine::VideoMode::Graphics320x200x256: return {video.Pixels256(), geometry.height};
    case machine::VideoMode::Graphics640x480x16: return {video.Pixels16(), geometry.height};
    default:
      return {video.TextCells().first(static_cast<size_t>(geometry.columns * geometry.rows * 2)),
              geometry.rows};
  }
}

std::optional<RowSpan> ChangedRows(std::span<const uint8_t> now, std::span<const uint8_t> before, int rows) {
  size_t stride = now.size() / static_cast<size_t>(rows);
  auto differs = [&](int row) {
    auto a = now.subspan(row * stride, stride), b = before.subspan(row * stride, stride);
    return !std::equal(a.begin(), a.end(), b.begin(), b.end());
  };
  // One span covers everything from the first to the last differing row, equal rows between them
  // included.
  int first = 0, end = rows;
  while (first < rows && !differs(first)) ++first;
  if (first == rows) return std::nullopt;
  while (!differs(end - 1)) --end;
  return RowSpan{first, end};
}

}  // namespace

std::optional<RowSpan> ScreenWatch::Changed(const machine::Video& video) {
  auto shown = ShownMemoryOf(video);
  const auto& palette = video.Palette().Entries();
  // Text of 25 rows in a height of 400 gives 16, so rows 3 to 5 become 48 to 80; in the graphics
  // modes it is 1.
  int pixelsPerRow = video.Geometry().height / shown.rows;
  std::optional<RowSpan> changed = RowSpan{0, video.Geometry().height};
  if (known_ && video.Mode() == mode_ && palette == palette_ && memory_.size() == shown.bytes.size()) {
    changed = ChangedRows(shown.bytes, memory_, shown.rows);
    if (!changed) return std::nullopt;
    changed = RowSpan{changed->first * pixelsPerRow, changed->end * pixelsPerRow};
  }
  known_ = true;
  mode_ = video.Mode();
  palette_ = palette;
  memory_.assign(shown.bytes.begin(), shown.bytes.end());
  return changed;
}

}  // namespace host
