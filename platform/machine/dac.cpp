/*
 * Plays the VGA palette registers: a write to an index port picks an entry, then accesses to the
 * data port step through its red, green and blue and go on to the next entry. Reading and writing
 * have an index each but share component_, so a program sets the index again when it changes
 * direction. The default 256-colour palette is built here too, but the constructor loads only the
 * 16 standard colours.
 */
#include "platform/machine/dac.h"

namespace machine {
namespace {

constexpr std::array<Rgb6, 16> kStandardColours{{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

constexpr std::array<uint8_t, 16> kGreyRamp{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Five levels per brightness and saturation, from the low component to the high one.
constexpr uint8_t kHueLevels[3][3][5] = {
    {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
    {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
    {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
};

// The 24-step hue wheel blue, magenta, red, yellow, green, cyan, as level indices.
Rgb6 HueStep(int step, const uint8_t (&level)[5]) {
  auto up = [](int i) { return i; };
  auto down = [](int i) { return 4 - i; };
  // Step 5 is segment 1, i = 1: red 4, green 0, blue 3, which the first row of levels turns into
  // (63, 0, 47).
  int segment = step / 4, i = step % 4;
  int r = 0, g = 0, b = 0;
  switch (segment) {
    case 0: r = up(i), g = 0, b = 4; break;
    case 1: r = 4, g = 0, b = down(i); break;
    case 2: r = 4, g = up(i), b = 0; break;
    case 3: r = down(i), g = 4, b = 0; break;
    case 4: r = 0, g = 4, b = up(i); break;
    default: r = 0, g = down(i), b = 4; break;
  }
  return {level[r], level[g], level[b]};
}

Palette MakeDefaultPalette256() {
  Palette palette{};
  for (int i = 0; i < 16; ++i) palette[i] = kStandardColours[i];
  for (int i = 0; i < 16; ++i) palette[16 + i] = {kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]};
  int entry = 32;
  // 3 brightnesses x 3 saturations x 24 steps fill 216 entries, 32 to 247.
  for (const auto& brightness : kHueLevels)
    for (const auto& saturation : brightness)
      for (int step = 0; step < 24; ++step) palette[entry++] = HueStep(step, saturation);
  return palette;  // 248..255 stay black
}

}  // namespace

const Palette& DefaultPalette256() {
  static const Palette palette = MakeDefaultPalette256();
  return palette;
}

const std::array<Rgb6, 16>& StandardColours() { return kStandardColours; }

Dac::Dac(PortBus& bus)
    : ports_(
          bus, kReadIndexPort, 3, [this](uint16_t port) { return In(port); },
          [this](uint16_t port, uint8_t value) { Out(port, value); }) {
  LoadStandardColours();
}

void Dac::LoadStandardColours() {
  // Entries from 16 up and the port state stay as they are.
  for (int i = 0; i < 16; ++i) entries_[i] = kStandardColours[i];
}

uint8_t Dac::In(uint16_t port) {
  switch (port) {
    // Tells which index port was written last: 3 for reading, 0 for writing.
    case kReadIndexPort: return reading_ ? 0x03 : 0x00;
    case kWriteIndexPort: return writeIndex_;
    default: {
      const Rgb6& entry = entries_[readIndex_];
      uint8_t value = component_ == 0 ? entry.r : component_ == 1 ? entry.g : entry.b;
      // After index 5 is set, three reads give entry 5 and the fourth gives the red of entry 6.
      if (++component_ == 3) component_ = 0, ++readIndex_;
      return value;
    }
  }
}

void Dac::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case kReadIndexPort: readIndex_ = value, component_ = 0, reading_ = true; break;
    case kWriteIndexPort: writeIndex_ = value, component_ = 0, reading_ = false; break;
    default: {
      // Each component takes effect at once, without waiting for blue, and keeps its low six bits:
      // FFh is stored as 63.
      Rgb6& entry = entries_[writeIndex_];
      (component_ == 0 ? entry.r : component_ == 1 ? entry.g : entry.b) = value & 0x3F;
      if (++component_ == 3) component_ = 0, ++writeIndex_;
    }
  }
}

}  // namespace machine
