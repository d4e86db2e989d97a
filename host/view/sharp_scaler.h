#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/view/view_geometry.h"
#include "platform/machine/display.h"

namespace host {

// Scales a native picture of 0RGB pixels to its place in an output: nearest
// neighbour by the largest whole factor per axis that fits, then linear over
// the fraction left. Only the output rows that changed native rows reach are
// worked out again, straight into the caller's pixels.
class SharpScaler {
 public:
  void Resize(Size native, Size picture);
  Size Native() const { return native_; }
  Size Picture() const { return picture_; }

  // The output rows that native rows `changed` reach.
  RowSpan Reach(RowSpan changed) const;
  // Writes the output rows that native rows `changed` reach, the first of them
  // at `out`, each next one `pitch` pixels on. The first call after Resize must
  // have all rows changed.
  void Scale(std::span<const uint32_t> native, RowSpan changed, uint32_t* out, size_t pitch);

 private:
  // One output coordinate: a blend of two native ones, `weight` / 256 of the second.
  struct Tap {
    int first, second;
    uint32_t weight;
  };
  static std::vector<Tap> Taps(int native, int whole, int picture);
  void ScaleAcross(std::span<const uint32_t> native, int row);

  Size native_{0, 0};
  Size picture_{0, 0};
  std::vector<Tap> across_, down_;
  int wholeAcross_ = 0;               // the factor across when it is whole: each pixel repeated
  std::vector<uint32_t> scaledRows_;  // each native row scaled across
};

// The scaler's input from a rendered frame: the frame's RGB bytes in native
// rows `rows` as 0RGB pixels of `native`, a picture of the frame's size.
void PackRows(const machine::Frame& frame, RowSpan rows, std::span<uint32_t> native);

}  // namespace host
