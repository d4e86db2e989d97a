/*
 * Turns a rendered frame into the RGB picture a window would show, by packing, scaling and
 * unpacking it, and works out pixel density for a 4:3 display.
 */
#include "host/view/shown_frame.h"

#include <numeric>

#include "host/view/picture_scaler.h"

namespace host {

machine::Frame ShownFrame(const machine::Frame& native, Size size, Look look) {
  Size from{native.width, native.height};
  RowSpan all{0, native.height};
  std::vector<uint32_t> packed(static_cast<size_t>(from.width) * static_cast<size_t>(from.height));
  PackRows(native, all, packed);
  PictureScaler scaler;
  scaler.Resize(from, size, look);
  std::vector<uint32_t> scaled(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  // A new scaler holds no earlier rows, so the whole height counts as changed.
  scaler.Scale(packed, all, scaled.data(), static_cast<size_t>(size.width));
  machine::Frame shown;
  shown.width = size.width;
  shown.height = size.height;
  shown.rgb.reserve(scaled.size() * 3);
  for (uint32_t pixel : scaled)
    for (int shift : {16, 8, 0}) shown.rgb.push_back(static_cast<uint8_t>(pixel >> shift));
  return shown;
}

Size PixelsPerUnit(Size picture) {
  // Density is width / 4 to height / 3, or 3w to 4h: 320x200 gives 960 to 800, over 160, so 6 x 5.
  int across = 3 * picture.width, down = 4 * picture.height;
  int common = std::gcd(across, down);
  return {across / common, down / common};
}

}  // namespace host
