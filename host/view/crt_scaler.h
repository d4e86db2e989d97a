#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/view/view_geometry.h"

namespace host {

// How much of the monitor an output can show, by its device pixels per
// scanline: from 4, the spot that grows with brightness and the phosphor mask;
// from 2, scanlines of a fixed spot; below that none.
enum class CrtForm { kNone, kScanlines, kFull };
CrtForm CrtFormFor(Size native, Size picture);

// The scanlines a 31 kHz monitor draws a mode with: a 200-row mode is scanned
// twice, every other mode once per row.
int ScanlinesOf(Size native);

// Draws a native picture of 0RGB pixels as a 31 kHz monitor of the time showed
// it in a picture of an output: each scanline a beam spot whose height grows
// with its brightness, a little softness across from the monitor's bandwidth,
// an aperture grille where there are the pixels for it, and the light of the
// scanlines added in linear light so that the mean light stays the picture's.
// All in fixed point from tables made with exact arithmetic, so that every
// build gives the same bytes. Only the output rows that changed native rows
// reach are worked out again.
class CrtScaler {
 public:
  // `picture` must have a form other than kNone for `native`.
  void Resize(Size native, Size picture);
  RowSpan Reach(RowSpan changed) const;
  // As SharpScaler::Scale: the first call after Resize must have all rows changed.
  void Scale(std::span<const uint32_t> native, RowSpan changed, uint32_t* out, size_t pitch);

  static constexpr int kPhases = 64;

 private:
  // One output pixel across: a blend in linear light, `weight` / 256 of the second.
  struct Tap {
    int first, second;
    uint32_t weight;
  };
  // One output row: the native rows of the two scanlines nearest it (-1: none,
  // black), and where it lies between them in 1/kPhases of a scanline.
  struct Line {
    int upper, lower, phase;
  };
  void MakeTaps();
  void MakeLines();
  void MakeBeam();
  void ScaleAcross(std::span<const uint32_t> native, int row);
  const uint32_t* RowOf(int row) const;
  void Blend(const Line& line, uint32_t* out) const;

  Size native_{0, 0};
  Size picture_{0, 0};
  CrtForm form_ = CrtForm::kNone;
  std::vector<Tap> across_;
  std::vector<Line> down_;
  // Light of a scanline at an output row, in the linear units of LinearLight,
  // by phase, upper or lower scanline and the channel's level.
  std::vector<std::array<std::array<uint16_t, 256>, 2>> beam_;
  // Both scanlines at once, as levels, for a pixel of one colour in both.
  std::vector<std::array<uint8_t, 256>> both_;
  std::vector<uint32_t> scaledRows_;  // each native row with its softness across
  std::vector<uint32_t> black_;
};

}  // namespace host
