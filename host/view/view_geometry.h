#pragma once

#include <optional>
#include <utility>

namespace host {

struct Size {
  int width, height;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x, y, width, height;
  bool operator==(const Rect&) const = default;
};

// Rows [first, end) of a picture.
struct RowSpan {
  int first, end;
  bool operator==(const RowSpan&) const = default;
};

// The rows of both, and those between; an empty span adds nothing.
RowSpan Union(RowSpan a, RowSpan b);

// The rows of a scaled picture that `changed` source rows reach, where output
// row y is made from the two source rows `sources(y)` gives.
template <typename Sources>
RowSpan RowsReached(RowSpan changed, int height, Sources sources) {
  auto touches = [&](int row) { return row >= changed.first && row < changed.end; };
  RowSpan reach{0, 0};
  for (int y = 0; y < height; ++y) {
    auto [one, other] = sources(y);
    if (touches(one) || touches(other)) reach = {reach.end == 0 ? y : reach.first, y + 1};
  }
  return reach;
}

// Where the picture goes in a window's output: the largest 4:3 rectangle that
// fits, centred, black around it.
Rect PictureRect(Size output);

// The native picture scaled up by the largest whole factor per axis that stays
// within the picture rectangle; only the step from there on is filtered.
Size WholeScaled(Size native, Size picture);

// The window's first size: `scale` times 320 x 240, or else three times that
// made smaller, still 4:3, where the usable desktop is too small.
Size InitialWindowSize(std::optional<int> scale, Size usable);

}  // namespace host
