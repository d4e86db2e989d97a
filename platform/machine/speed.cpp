/*
 * Builds the scaled and fastest cost tables; both fill SpeedModel by position, so their order must
 * follow its fields.
 */
#include "platform/machine/speed.h"

#include <algorithm>
#include <cmath>

namespace machine {
namespace {

// Never below one nanosecond, so scaled work is not free: 300 / 1000 rounds to 0 and becomes 1.
Nanos Divide(Nanos cost, double factor) {
  return Nanos{std::max<int64_t>(1, std::llround(static_cast<double>(cost.count()) / factor))};
}

}  // namespace

SpeedModel SpeedModel::Scaled(double factor) const {
  return {Divide(clockRead, factor),  Divide(portAccess, factor), Divide(keyRead, factor),
          Divide(textCell, factor),   Divide(glyphRow, factor),   Divide(pixel, factor),
          Divide(modeSet, factor),    Divide(fileCall, factor),   Divide(fileByte, factor),
          Divide(serviceCall, factor)};
}

SpeedModel SpeedModel::Fastest() {
  // Only the per-pixel and per-byte costs are zero.
  Nanos one{1};
  return {one, one, one, one, one, Nanos{0}, one, one, Nanos{0}, one};
}

}  // namespace machine
