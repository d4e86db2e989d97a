#pragma once

#include "host/view/look.h"
#include "host/view/view_geometry.h"
#include "platform/machine/display.h"

namespace host {

// The frame as a window of 4:3 `size` shows it in `look`, filling it, RGB.
machine::Frame ShownFrame(const machine::Frame& native, Size size, Look look = Look::kSharp);

// A picture that fills the 4:3 display: its pixels per unit across and down,
// in lowest terms, as PNG's pHYs gives them (6 x 5 for 320x200: pixels five
// wide to six high).
Size PixelsPerUnit(Size picture);

}  // namespace host
