/*
 * Works out in whole pixels where a picture sits in an output, how far it scales by whole factors
 * and how large a window opens.
 */
#include "host/view/view_geometry.h"

#include <algorithm>

namespace host {
namespace {

constexpr Size kUnit{320, 240};
constexpr int kDefaultScale = 3;

Size Fit43(Size bounds) {
  // The tighter side decides: for 1920x1080, 5760 exceeds 4320, so height binds and gives
  // 1440x1080.
  if (bounds.width * 3 <= bounds.height * 4) return {bounds.width, bounds.width * 3 / 4};
  return {bounds.height * 4 / 3, bounds.height};
}

}  // namespace

RowSpan Union(RowSpan a, RowSpan b) {
  if (a.first >= a.end) return b;
  if (b.first >= b.end) return a;
  return {std::min(a.first, b.first), std::max(a.end, b.end)};
}

Rect PictureRect(Size output) {
  Size fit = Fit43(output);
  return {(output.width - fit.width) / 2, (output.height - fit.height) / 2, fit.width, fit.height};
}

Size WholeScaled(Size native, Size picture) {
  // Factors round down but stay at least 1, so a picture smaller than the native one gets the
  // native size back.
  int across = std::max(1, picture.width / native.width);
  int down = std::max(1, picture.height / native.height);
  return {native.width * across, native.height * down};
}

Size InitialWindowSize(std::optional<int> scale, Size usable) {
  if (scale) return {kUnit.width * *scale, kUnit.height * *scale};
  Size wanted{kUnit.width * kDefaultScale, kUnit.height * kDefaultScale};
  if (usable.width <= 0 || usable.height <= 0) return wanted;
  Size fit = Fit43({std::min(wanted.width, usable.width), std::min(wanted.height, usable.height)});
  // The window keeps at least 320x240, even on a smaller desktop.
  return {std::max(fit.width, kUnit.width), std::max(fit.height, kUnit.height)};
}

}  // namespace host
