#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/marks/show_marks.h"
#include "host/view/view_geometry.h"
#include "platform/machine/clock.h"

namespace host {

// The window's on-screen bar, as video players have it: a band over the
// bottom of the picture with the show's time, its scenes and a thumb. Shown
// while the pointer moves, the show is held or the thumb is dragged; gone
// after kShowFor of wall time without any of them. All places are in the
// picture's own pixels in the window, (0, 0) at its top left.
class SeekBar {
 public:
  static constexpr machine::Nanos kShowFor = std::chrono::seconds(2);

  // What the presenter draws over the picture.
  struct Look {
    Rect band, track;
    int played;  // the track's pixels up to the show time on show
    Rect thumb;
    std::vector<int> ticks;  // the scenes' starts, as x positions
    // The show time and length in the machine's 8x16 glyphs, each pixel a
    // square of `scale`, above the track where the bar has room (else scale 0).
    std::string time;
    Rect text;
    int scale;
    bool operator==(const Look&) const = default;
  };

  // The picture's size in the window's pixels and the show's marks.
  void Fit(Size picture, const ShowMarks& marks);
  Rect Band() const { return band_; }
  Rect Track() const { return track_; }

  // The show time at x, the track's ends being the show's start and end.
  machine::Nanos MomentAt(int x) const;
  // The x of show time `at` on the track.
  int XAt(machine::Nanos at) const;

  struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
  };
  // The pointer at `place` in the picture and `onScreen` on the display at
  // wall time `wall`. Only a movement on the screen shows the bar: a window
  // that opens or moves under a still pointer hears of it too.
  void PointerAt(Point place, Point onScreen, machine::Nanos wall);
  // A press at `place`: whether it takes the thumb, to the moment under it.
  bool Press(Point place);
  void Release() { dragging_ = false; }
  bool Dragging() const { return dragging_; }
  // The pointer's latest x.
  int PointerX() const { return pointer_ ? pointer_->x : 0; }
  // Counts as a movement, so that the bar shows for a while from `wall`.
  void Wake(machine::Nanos wall) { movedAt_ = wall; }

  bool Shown(machine::Nanos wall, bool held) const;
  // The bar at show time `at`, or nothing while it is hidden.
  std::optional<Look> LookAt(machine::Nanos at, machine::Nanos wall, bool held) const;

 private:
  static bool Inside(const Rect& rect, int x, int y);

  Rect band_{0, 0, 0, 0}, track_{0, 0, 0, 0};
  machine::Nanos length_{0};
  std::vector<machine::Nanos> scenes_;
  std::optional<Point> pointer_, onScreen_;
  std::optional<machine::Nanos> movedAt_;
  bool dragging_ = false;
};

// Draws the bar over picture rows `rows`, the first of them at `first`, each
// next one `pitch` pixels on, in 0RGB words.
void DrawBar(const SeekBar::Look& look, RowSpan rows, uint32_t* first, size_t pitch);

}  // namespace host
